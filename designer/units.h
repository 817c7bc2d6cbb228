#pragma once
// Printer dots are the designer's unit. Conversions to inches, millimetres and centimetres, and the
// rounding rules every designer reader shares, live here so no file invents its own.
#include <QString>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/typed_number.h"

namespace tavorin {

inline constexpr double MM_PER_INCH = 25.4;

inline double dots_to_inches(double dots, double dpi) { return dots / dpi; }
inline double inches_to_dots(double inches, double dpi) { return inches * dpi; }
inline double dots_to_mm(double dots, double dpi) { return dots * MM_PER_INCH / dpi; }
inline double mm_to_dots(double mm, double dpi) { return mm * dpi / MM_PER_INCH; }
inline double dots_to_cm(double dots, double dpi) { return dots_to_mm(dots, dpi) / 10.0; }
inline double cm_to_dots(double cm, double dpi) { return mm_to_dots(cm * 10.0, dpi); }

// Beyond this magnitude a stored number is not a plausible dot count and is refused, so the whole
// part always fits a 64-bit integer and every product of two such values stays exact in a double.
inline constexpr double MAX_WHOLE_MAGNITUDE = 1e9;

// "Rounded": to the nearest whole number, halves to the even neighbour (the default FPU mode).
inline std::int64_t rounded(double v) {
  if (!std::isfinite(v) || std::fabs(v) > MAX_WHOLE_MAGNITUDE) throw std::out_of_range("number out of range");
  return static_cast<std::int64_t>(std::nearbyint(v));
}

// Rounded as above, but held within the sane range instead of refused: for numbers a gesture computes
// from the pointer, which must never end the gesture.
inline std::int64_t rounded_sat(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::nearbyint(v < -MAX_WHOLE_MAGNITUDE ? -MAX_WHOLE_MAGNITUDE
                                                  : v > MAX_WHOLE_MAGNITUDE ? MAX_WHOLE_MAGNITUDE : v));
}

// "Whole part": the fraction dropped toward zero, after checking the value is a sane number.
inline std::int64_t whole(double v) {
  if (!std::isfinite(v) || std::fabs(v) > MAX_WHOLE_MAGNITUDE) throw std::out_of_range("number out of range");
  return static_cast<std::int64_t>(std::trunc(v));
}

// Python's a // b: the quotient rounded toward minus infinity.
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Python's a % b: the remainder takes the divisor's sign.
inline std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

inline std::int64_t clamp_i(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A decimal number as the user types it, read the same on every computer (the C locale: a point, no
// thousands separators): blanks around it and a leading sign allowed, an exponent too. Nothing for
// any other text, for infinities and NaN, and beyond MAX_WHOLE_MAGNITUDE, where no count of dots lies.
inline std::optional<double> parse_decimal(const QString& text) {
  std::string s = text.trimmed().toStdString();
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.erase(0, 1);
  // One sign at most: "+-5" is no number.
  if (s.empty() || s[0] == '+' || (plus && s[0] == '-') || s[0] == 'i' || s[0] == 'I' || s[0] == 'n' || s[0] == 'N')
    return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || std::fabs(v) > MAX_WHOLE_MAGNITUDE)
    return std::nullopt;
  return v;
}

// A whole number as the user types it (digits with an optional sign and blanks around), within
// MAX_WHOLE_MAGNITUDE; nothing for a fraction or any other text.
inline std::optional<std::int64_t> parse_whole_number(const QString& text) {
  const std::optional<std::int64_t> v = read_typed_whole_number(text);
  if (!v || *v > MAX_WHOLE_MAGNITUDE || *v < -MAX_WHOLE_MAGNITUDE) return std::nullopt;
  return v;
}

// A text's length as the user counts it: code points, not UTF-16 units.
inline std::int64_t code_points(const QString& s) { return static_cast<std::int64_t>(s.toUcs4().size()); }

}  // namespace tavorin
