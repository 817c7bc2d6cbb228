#pragma once
// A bounded reader of Photoshop files (PSD and PSB): the header, the flattened composite and, of the
// layers, what the text import needs (bounds and the type tool's text and engine data). No Debian
// library reads text layers, hence our own. Every length in the file is checked against the bytes
// that are really there before anything is allocated for it.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

#include "designer/label_design.h"

namespace tavorin {

inline constexpr int PSD_MAX_SIDE = 300000;       // the largest side a PSB file may declare
inline constexpr int PSD_MAX_CHANNELS = 56;
inline constexpr int PSD_MAX_NESTING = 32;        // descriptors and engine data inside one another
inline constexpr qint64 PSD_MAX_ENGINE_BYTES = 16ll << 20;

struct PsdLayer {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool is_text = false;     // the layer has type tool data
  bool readable = true;     // false: its type tool data could not be read (the layer is skipped)
  QString text;             // the type tool descriptor's "Txt " value
  ojson engine;             // the parsed engine data, null when there is none
  double text_scale = 1.0;  // the vertical scale of the type tool's transform
};

struct PsdDocument {
  int version = 1;  // 1 PSD, 2 PSB
  int width = 0, height = 0, channels = 0, depth = 0, color_mode = 0;
  bool merged_alpha = false;   // the layer count was negative: the composite's first extra channel is its alpha
  std::vector<PsdLayer> layers;  // in the file's order, bottom layer first; group markers left out
  QImage composite;              // Format_RGB32 or Format_ARGB32; null when our decoder does not read its kind
  QString composite_kind;        // what the decoder did not read ("Lab, 8 bits, raw"), when null
};

inline constexpr int PSD_MODE_GRAYSCALE = 1;
inline constexpr int PSD_MODE_RGB = 3;
inline constexpr int PSD_MODE_CMYK = 4;

// Reads the file. Throws DocumentReadError for a file that is not a Photoshop file, a damaged or
// truncated one, or one whose declared size passes `max_pixels`.
PsdDocument read_psd(const QString& path, qint64 max_pixels);

// Photoshop's text engine data (a PostScript-like dictionary) as JSON: dictionaries as objects,
// arrays, numbers, true/false, strings (UTF-16 with a byte order mark, or Latin-1) and names as text.
// Throws DocumentReadError for data it cannot read.
ojson parse_engine_data(const QByteArray& data);

// An action descriptor (as in the type tool block) from `data` at `*pos`, advancing it. Raw data
// ("tdta") becomes a JSON binary value; references and aliases become null.
ojson parse_descriptor(const QByteArray& data, qsizetype* pos);

}  // namespace tavorin
