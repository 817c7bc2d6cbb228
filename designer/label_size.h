#pragma once
// The label's size in dots and its resolution as the size bar edits them: units, the fields' texts,
// the resolution choice, presets, the page of a printer, and the change of resolution that rescales
// every element so it keeps its physical size.
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

#include "designer/design_history.h"
#include "designer/design_session.h"
#include "designer/label_design.h"

namespace tavorin {

class PrinterPort;

enum class SizeUnit { Inch, Mm, Cm };
// "mm" and "cm" are themselves; any other text counts as inches.
SizeUnit size_unit(const QString& text);

inline constexpr int UOM_DECIMALS = 4;
inline constexpr std::int64_t DPI_203 = 203, DPI_300 = 300;
inline const QString DPI_CUSTOM = QStringLiteral("Custom");

// Whole dots, at least 1, for a value in the unit (rounded half to even). std::out_of_range when the
// count would pass MAX_WHOLE_MAGNITUDE.
std::int64_t _uom_to_dots(double val, std::int64_t dpi, SizeUnit unit);
// The value in the unit, rounded to four decimals; 0 at a resolution of 0.
double _dots_to_uom(std::int64_t dots, std::int64_t dpi, SizeUnit unit);
QString _uom_format(double val);  // "%.4f"

struct SpinParams {
  double low, high, step;
  const char* format;
};
SpinParams _uom_spinbox_params(SizeUnit unit);

// What the DPI box shows for a resolution: "203", "300" or "Custom".
QString dpi_box_text(std::int64_t dpi);
// The chosen resolution: 203 or 300, or the custom entry's whole number. Nothing for a custom text
// that is no whole number, and nothing below 1, which no label can be measured in.
std::optional<std::int64_t> _get_dpi(const QString& box, const QString& custom_text);

// A refusal, for the error box; the design is unchanged after it.
struct SizeRefusal {
  QString title, text;
  bool operator==(const SizeRefusal&) const = default;
};
using SizeOrRefusal = std::variant<LabelSettings, SizeRefusal>;

// The size the fields and the resolution ask for, read in the C locale, or why it cannot be set.
SizeOrRefusal read_label_size(const QString& width_text, const QString& height_text, std::optional<std::int64_t> dpi,
                              SizeUnit unit);

// Every element's positions and sizes from one resolution to another (rounded; sizes at least 1); the
// same list when the two are equal or either is below 1. Nothing when a value would pass the sane
// range, so a rescale is all or nothing.
std::optional<ojson> rescaled_for_dpi(const ojson& elements, std::int64_t old_dpi, std::int64_t new_dpi);
// In place; the elements stay as they are when the rescale cannot be made. True when it was made.
bool _rescale_elements_for_dpi(ojson& elements, std::int64_t old_dpi, std::int64_t new_dpi);

// Sets the label size and resolution. A new resolution rescales the elements as one undo step that
// also restores the old size and resolution; a size alone takes no undo step.
std::optional<SizeRefusal> change_label_settings(DesignSession& s, DesignHistory& h, const LabelSettings& next);

// The preset of that name, or nothing (also for "Custom", which has no size).
const LabelPreset* find_preset(const QString& name);

// The printable page of a printer as label settings, or the "Printer Error" that refuses it.
SizeOrRefusal printer_label_settings(PrinterPort& port, const QString& printer);

}  // namespace tavorin
