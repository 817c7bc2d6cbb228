#pragma once
// The .tvlbl design file: a complete JPEG picture of the label, a 7-byte marker, then the design as
// JSON. Any picture viewer shows the label; the designer reads the design behind the picture. Older
// files hold the JSON alone and still open.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "designer/label_design.h"
#include "designer/symbol_encoder.h"
#include "platform/file_type_registry.h"

namespace tavorin {

class RenderCache;

// The marker between picture and design: a zero byte, "TVLBL", a zero byte.
inline constexpr char MAGIC[] = {'\0', 'T', 'V', 'L', 'B', 'L', '\0'};
inline constexpr int MAGIC_SIZE = int(sizeof MAGIC);
inline const QString EXT = QStringLiteral(".tvlbl");

inline constexpr int PREVIEW_WIDTH = 480;
inline constexpr int PREVIEW_JPEG_QUALITY = 90;
// Past this a file is no design: a preview of 480 pixels and ten thousand elements stay far below.
inline constexpr qint64 MAX_DESIGN_FILE_BYTES = 64ll << 20;

// The texts of the designer's Save and Open commands.
inline const QString SAVE_DESIGN_TITLE = QStringLiteral("Save Label Design");
inline const QString OPEN_DESIGN_TITLE = QStringLiteral("Open Label Design");
inline const QString SAVE_ERROR_TITLE = QStringLiteral("Save Error");
inline const QString OPEN_ERROR_TITLE = QStringLiteral("Open Error");
// The two filters of both file dialogs, in Qt's filter form.
QString design_file_filters();

// The file's bytes: the JPEG bytes as given, the marker, the design JSON (two-blank indentation,
// non-ASCII characters as themselves, no final line feed).
QByteArray pack(const QByteArray& jpeg_bytes, const ojson& design_dict);
// The design JSON of a file's bytes: after the last marker, or the whole file for a legacy file.
// DesignError when that text is not UTF-8 or not JSON.
ojson unpack(const QByteArray& raw);

// 480 x max(1, label height x 480 / label width), in whole pixels.
QSize preview_size(const LabelSettings& s);
// The rendered label resized to the preview size with Lanczos filtering. Throws what the renderer
// throws (RenderError, EncodeError, DesignError).
QImage design_preview(const LabelDesign& d, RenderCache* cache = nullptr,
                      const SymbolEncoder* encoder = library_symbol_encoder().get());
// The picture as a JPEG stream at quality 90; std::runtime_error when it cannot be encoded.
QByteArray preview_jpeg(const QImage& preview);

// Save .tvlbl: renders, packs and replaces the file at `path` (QSaveFile: a failed write leaves the
// old file as it was). Empty on success, otherwise the failure's text for the "Save Error" box.
QString save_design_file(const LabelDesign& d, const QString& path, RenderCache* cache = nullptr);

// Open .tvlbl: the whole file read, unpacked and checked as a design. On failure `design` is empty
// and `error` holds the text for the "Open Error" box.
struct OpenedDesign {
  std::optional<LabelDesign> design;
  QString error;
};
OpenedDesign open_design_file(const QString& path);

inline const QString DESIGN_MIME_TYPE = QStringLiteral("application/x-tavorin-label");
inline const QString DESIGN_TYPE_NAME = QStringLiteral("Tavorin Label");

// What the desktop is told about design files: the type, its pattern and name, the JPEG parent, the
// program's icon, and the installed program that opens them (empty for a development run, which,
// like the Explorer registration, gets no open command).
FileTypeRegistration design_file_type(const QString& packaged_exe, const QImage& icon);
// Registers the design file type for this user, at every start; every failure is ignored.
void register_file_type(FileTypeRegistry& registry, const QString& packaged_exe, const QImage& icon);

}  // namespace tavorin
