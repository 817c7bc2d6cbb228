/*
 * Converts label sizes between physical units and whole dots, checks the sizes asked for, and
 * carries a change of resolution through a design. Typed texts go through read_label_size and a
 * printer's page through printer_label_settings; both give a LabelSettings or a refusal with a
 * title and a text. change_label_settings applies such settings to a session. Rescaling works on a
 * copy of the elements, so a failure leaves the caller's list as it was.
 */
#include "designer/label_size.h"

#include <cmath>

#include "designer/element_kinds.h"
#include "designer/units.h"
#include "platform/printer_port.h"

namespace tavorin {

namespace {
const QString INVALID_DPI = QStringLiteral("Invalid DPI");
const QString INVALID_DPI_TEXT = QStringLiteral("Enter a valid DPI number (e.g. 203 or 300).");
const QString INVALID_SIZE = QStringLiteral("Invalid Size");
const QString PRINTER_ERROR = QStringLiteral("Printer Error");
constexpr double CM_PER_INCH = 2.54;
constexpr double UOM_ROUNDING = 10000.0;  // four decimals
}  // namespace

SizeUnit size_unit(const QString& text) {
  if (text == QLatin1String("mm")) return SizeUnit::Mm;
  if (text == QLatin1String("cm")) return SizeUnit::Cm;
  return SizeUnit::Inch;
}

std::int64_t _uom_to_dots(double val, std::int64_t dpi, SizeUnit unit) {
  const double d = double(dpi);
  const double dots = unit == SizeUnit::Mm ? val * d / MM_PER_INCH : unit == SizeUnit::Cm ? val * d / CM_PER_INCH : val * d;
  // 10.16 cm at 203 dpi is 10.16 * 203 / 2.54 = 812 dots. A tiny value that rounds to 0 still
  // gives 1, so a label side never vanishes.
  return std::max<std::int64_t>(1, rounded(dots));
}

double _dots_to_uom(std::int64_t dots, std::int64_t dpi, SizeUnit unit) {
  if (dpi == 0) return 0.0;
  const double d = double(dots), r = double(dpi);
  const double v = unit == SizeUnit::Mm ? d * MM_PER_INCH / r : unit == SizeUnit::Cm ? d * CM_PER_INCH / r : d / r;
  // 100 dots at 203 dpi are 0.49261 inches, which becomes 4926 / 10000 = 0.4926.
  return std::nearbyint(v * UOM_ROUNDING) / UOM_ROUNDING;
}

QString _uom_format(double val) { return QString::number(val, 'f', UOM_DECIMALS); }

SpinParams _uom_spinbox_params(SizeUnit unit) {
  switch (unit) {
    case SizeUnit::Mm: return {0.001, 5000.0, 0.001, "%.4f"};
    case SizeUnit::Cm: return {0.001, 500.0, 0.001, "%.4f"};
    case SizeUnit::Inch: break;
  }
  return {0.0001, 200.0, 0.0001, "%.4f"};
}

QString dpi_box_text(std::int64_t dpi) {
  return dpi == DPI_203 || dpi == DPI_300 ? QString::number(dpi) : DPI_CUSTOM;
}

std::optional<std::int64_t> _get_dpi(const QString& box, const QString& custom_text) {
  if (box == DPI_CUSTOM) {
    const std::optional<std::int64_t> v = parse_whole_number(custom_text);
    if (!v || *v < 1) return std::nullopt;
    return v;
  }
  if (box == QLatin1String("300")) return DPI_300;
  // Any text other than "Custom" and "300" ends here, so an unknown choice counts as 203.
  return DPI_203;
}

SizeOrRefusal read_label_size(const QString& width_text, const QString& height_text, std::optional<std::int64_t> dpi,
                              SizeUnit unit) {
  // Checked first, because the conversions below dereference dpi.
  if (!dpi) return SizeRefusal{INVALID_DPI, INVALID_DPI_TEXT};
  const std::optional<double> w = parse_decimal(width_text), h = parse_decimal(height_text);
  if (!w || !h) return SizeRefusal{INVALID_SIZE, QStringLiteral("Width and height must be numbers.")};
  if (*w <= 0 || *h <= 0) return SizeRefusal{INVALID_SIZE, QStringLiteral("Width and height must be greater than zero.")};
  try {
    return LabelSettings{_uom_to_dots(*w, *dpi, unit), _uom_to_dots(*h, *dpi, unit), *dpi};
  } catch (const std::out_of_range&) {
    // A size no count of dots can hold is no number a label can be made of.
    return SizeRefusal{INVALID_SIZE, QStringLiteral("Width and height must be numbers.")};
  }
}

std::optional<ojson> rescaled_for_dpi(const ojson& elements, std::int64_t old_dpi, std::int64_t new_dpi) {
  ojson out = elements;
  // Values below 1 must leave here: an old resolution of 0 would divide by zero in the ratio.
  if (old_dpi == new_dpi || old_dpi <= 0 || new_dpi <= 0) return out;
  const double ratio = double(new_dpi) / double(old_dpi);
  try {
    for (ojson& e : out) {
      if (!e.is_object()) continue;
      // Positions get no lower limit, so an element at 0 or at a negative place keeps its sign or
      // rounds to 0.
      for (const char* key : {"x", "y"})
        if (auto it = e.find(key); it != e.end() && it->is_number()) *it = rounded(it->get<double>() * ratio);
      // From 300 to 100 dpi a thickness of 1 becomes 0.33 and rounds to 0; the limit brings it
      // back to 1 so the element stays visible.
      for (const std::string& key : scaled_size_keys())
        if (auto it = e.find(key); it != e.end() && it->is_number())
          *it = std::max<std::int64_t>(1, rounded(it->get<double>() * ratio));
    }
  } catch (const std::out_of_range&) {
    // Some elements of the copy may be scaled already; it is dropped whole.
    return std::nullopt;
  }
  return out;
}

bool _rescale_elements_for_dpi(ojson& elements, std::int64_t old_dpi, std::int64_t new_dpi) {
  std::optional<ojson> scaled = rescaled_for_dpi(elements, old_dpi, new_dpi);
  if (!scaled) return false;
  elements = std::move(*scaled);
  return true;
}

std::optional<SizeRefusal> change_label_settings(DesignSession& s, DesignHistory& h, const LabelSettings& next) {
  if (next.dpi != s._label_dpi) {
    // Worked out before anything is touched, so a refusal leaves no undo step behind.
    std::optional<ojson> scaled = rescaled_for_dpi(s.elements, s._label_dpi, next.dpi);
    if (!scaled) return SizeRefusal{INVALID_DPI, INVALID_DPI_TEXT};
    // The history must take the session while it still holds the old elements and settings, so
    // this comes before both assignments.
    h.push_with_label_settings(s);
    s.elements = std::move(*scaled);
    s._text_auto_size.clear();
  }
  s.doc.settings = next;
  s.touch();
  return std::nullopt;
}

const LabelPreset* find_preset(const QString& name) {
  // The custom entry is skipped even when its name matches.
  for (const LabelPreset& p : LABEL_PRESETS())
    if (!p.custom && name == QString::fromUtf8(p.name)) return &p;
  return nullptr;
}

SizeOrRefusal printer_label_settings(PrinterPort& port, const QString& printer) {
  const PageResult r = port.printable_page(printer);
  if (!r.ok())
    return SizeRefusal{PRINTER_ERROR, QStringLiteral("Could not read dimensions from \"%1\":\n%2").arg(printer, r.error)};
  const PrintablePage& p = r.page;
  // A page with a zero side or resolution would pass on settings that no inches can be worked out
  // from, so it is refused here.
  if (p.width <= 0 || p.height <= 0 || p.dpi_x <= 0)
    return SizeRefusal{PRINTER_ERROR, QStringLiteral("Printer \"%1\" returned unusable dimensions (%2×%3 @ %4 dpi).")
                                          .arg(printer)
                                          .arg(p.width)
                                          .arg(p.height)
                                          .arg(p.dpi_x)};
  return LabelSettings{p.width, p.height, p.dpi_x};
}

}  // namespace tavorin
