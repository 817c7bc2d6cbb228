#pragma once
// What the properties panel shows, apart from its widgets: the rows of the one-element view of a
// type in order (the frame around the type's own rows from the kinds table), the numbers a slider
// row starts at, the captions of preset buttons and a barcode's check line.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "designer/label_design.h"
#include "designer/prop_row.h"

namespace tavorin {

// The heading of the view: the kind's, or the type text itself for a type without a row.
QString property_heading(const std::string& type);
// Every row of the one-element view, top to bottom.
std::vector<PropRow> property_view_rows(const std::string& type);

// The colour choice list: the gray names in order, then "Custom...".
QStringList colour_choices();
inline const QString CUSTOM_COLOUR = QStringLiteral("Custom...");
inline const QString NO_FILL = QStringLiteral("No fill");

// A slider row's range at build time, and where it starts: the whole part of the element's value
// (or the row's default) held in the range. A range whose top lies under its bottom is one point.
struct SliderRange {
  std::int64_t low = 0, high = 0;
  std::int64_t clamp(std::int64_t v) const { return v < low ? low : (v > high ? high : v); }
  double clamp(double v) const { return v < double(low) ? double(low) : (v > double(high) ? double(high) : v); }
};
SliderRange slider_range(const PropRow& row, const RowContext& c);
std::int64_t slider_start(const PropRow& row, const RowContext& c);
// The panel's way of showing a number: one digit after the point (120.0).
QString panel_number(double v);

// A preset button's caption: the name up to 10 characters, else its first 9 and "…".
QString preset_caption(const QString& name);

// The check line under a barcode's Text gap row: the warnings one per line, or the summary.
struct CheckLine {
  QString text;
  QString color;  // "#CC3300" for warnings, "#228822" for the summary
};
inline const QString CHECK_WARN_COLOR = QStringLiteral("#CC3300");
inline const QString CHECK_OK_COLOR = QStringLiteral("#228822");
CheckLine barcode_check_line(const ojson& e, std::int64_t dpi);

}  // namespace tavorin
