/*
 * Builds the ordered rows of an element type's panel view and computes the figures and texts those
 * rows show. The rows go from the layer bar and heading, through blocks switched on by the kinds
 * table entry, to the type's own rows and the delete row. A slider's start is held in the same
 * range the slider gets, so the two agree. Barcode check lines show warnings first and a summary
 * only when there are none.
 */
#include "designer/property_view.h"

#include <cmath>

#include "designer/barcode_symbols.h"
#include "designer/element_kinds.h"
#include "designer/element_values.h"
#include "designer/units.h"

namespace tavorin {

namespace {
constexpr int PRESET_CAPTION_CHARS = 10;
}  // namespace

QString property_heading(const std::string& type) {
  const ElementKind* k = element_kind(type);
  return k ? QString::fromUtf8(k->panel.heading) : QString::fromStdString(type);
}

std::vector<PropRow> property_view_rows(const std::string& type) {
  const ElementKind* k = element_kind(type);
  // A type this program does not know still gets its position, colour and rotation.
  static const PanelRows unknown{"", nullptr, "", 0, true, {}};
  // The fallback's null content caption and zero HR size switch off the two blocks that test them
  // below.
  const PanelRows& p = k ? k->panel : unknown;
  const PropRow sep = prop_row(RowKind::Separator);
  std::vector<PropRow> rows = {prop_row(RowKind::LayerBar), prop_row(RowKind::Heading), sep};
  if (p.content_caption) {
    rows.push_back(PropRow{.kind = RowKind::Content, .caption = p.content_caption, .key = "content",
                           .text_def = p.content_default});
    rows.push_back(sep);
  }
  if (p.hr_font_size > 0) {
    rows.push_back(font_box_row("HR font:", "hr_font", "Courier"));
    rows.push_back(toggles_row("HR style:", {"hr_font_bold", "hr_font_italic", "hr_font_underline", "hr_font_strikethrough"}));
    rows.push_back(slider_row("HR font size:", "hr_font_size", 6, 120, p.hr_font_size));
    rows.push_back(favorites_row("Quick-pick:", "hr_font", true));
    rows.push_back(sep);
  }
  if (p.frame) {
    rows.insert(rows.end(), {x_row(), y_row(), sep, prop_row(RowKind::AlignBlock)});
  }
  rows.insert(rows.end(), p.rows.begin(), p.rows.end());
  // The second half of the frame: the type's own rows sit between the alignment block and the
  // colour row.
  if (p.frame) {
    rows.insert(rows.end(), {sep, PropRow{.kind = RowKind::Color, .caption = "Color:", .key = "color"}, sep,
                             prop_row(RowKind::Rotation)});
  }
  rows.insert(rows.end(), {sep, prop_row(RowKind::Delete)});
  return rows;
}

QStringList colour_choices() {
  QStringList out;
  for (const GrayPreset& g : GRAY_PRESETS()) out << QString::fromLatin1(g.name);
  out << CUSTOM_COLOUR;
  return out;
}

SliderRange slider_range(const PropRow& row, const RowContext& c) {
  SliderRange r{row.low.at(c), row.high.at(c)};
  // The ends can depend on the context and may cross: low 5 with high 3 becomes 5 to 5.
  if (r.high < r.low) r.high = r.low;
  return r;
}

std::int64_t slider_start(const PropRow& row, const RowContext& c) {
  // Without an element the row's default is used. The fraction is cut before the clamp, so 12.9
  // starts at 12.
  const double v = c.elem ? geometry_num(*c.elem, row.key, row.def) : row.def;
  return slider_range(row, c).clamp(std::int64_t(std::trunc(v)));
}

QString panel_number(double v) { return QString::number(v, 'f', 1); }

QString preset_caption(const QString& name) {
  // Counts code points, not UTF-16 units, so a surrogate pair counts once and is never cut in
  // half.
  const QList<uint> cps = name.toUcs4();
  if (cps.size() <= PRESET_CAPTION_CHARS) return name;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), PRESET_CAPTION_CHARS - 1) +
         QStringLiteral("…");
}

namespace {
QString content_of(const ojson& e) {
  auto it = e.find("content");
  return it != e.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
}  // namespace

CheckLine barcode_check_line(const ojson& e, std::int64_t dpi) {
  const QString content = content_of(e);
  // Held in range before narrowing to int, so the helpers get a resolution from 1 to 1048576.
  const int label_dpi = int(std::clamp<std::int64_t>(dpi, 1, 1 << 20));
  if (elem_type(e) == "upca") {
    const double bw = geometry_num(e, "bar_width", 280);
    const QStringList warnings = _upca_warnings(content, bw, label_dpi);
    if (!warnings.isEmpty()) return {warnings.join('\n'), CHECK_WARN_COLOR};
    const auto [digits, error] = _upca_validate(content);
    // The check digit is the last of the validator's digits; without digits that part of the line
    // stays out.
    const QString chk = digits ? QStringLiteral("  check=") + digits->right(1) : QString();
    return {QStringLiteral("✓ Valid UPC-A%1  %2 dots/module").arg(chk, QString::number(bw / UPCA_TOTAL_MODULES, 'f', 1)),
            CHECK_OK_COLOR};
  }
  const double bw = geometry_num(e, "bar_width", 200);
  const QStringList warnings = _bc_warnings(content, bw, label_dpi);
  if (!warnings.isEmpty()) return {warnings.join('\n'), CHECK_WARN_COLOR};
  // The module the renderer draws, as the warnings use, so the figure is the printed symbol's.
  return {QStringLiteral("✓ Scannable  %1 chars  %2 dots/module")
              .arg(code_points(content))
              .arg(QString::number(code128_drawn(content, bw).module_dots, 'f', 1)),
          CHECK_OK_COLOR};
}

}  // namespace tavorin
