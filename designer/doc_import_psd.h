#pragma once
// The Photoshop import: the composite fitted to the label, then one text element per text layer.
#include <QString>
#include <utility>

#include "designer/psd_reader.h"

namespace tavorin {

inline const QString PSD_DEFAULT_FONT = QStringLiteral("Arial");
inline constexpr double PSD_DEFAULT_FONT_POINTS = 12.0;
inline const QString PSD_DEFAULT_COLOR = QStringLiteral("#000000");

// The layer's text: the type tool's own text when it is not blank, else the engine data's editor
// text; trimmed, with carriage returns (and Photoshop's soft line breaks) as line feeds.
QString _psd_text(const PsdLayer& layer);
// (font name, size in points) of the first style run; the font index goes through the font set.
std::pair<QString, double> _psd_font_info(const PsdLayer& layer);
// "#rrggbb" of the first style run's fill colour, each part held to 0..255.
QString _psd_color(const PsdLayer& layer);

}  // namespace tavorin
