#pragma once
// A whole number as the user types it in a settings field or a designer field: one reader for both.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <limits>
#include <optional>

namespace tavorin {

// Blanks around it and one sign allowed, no fraction, ASCII digits only; nothing for any other text or
// for a number beyond 64 bits.
inline std::optional<std::int64_t> read_typed_whole_number(const QString& text) {
  QStringView t = QStringView(text).trimmed();
  bool negative = false;
  if (!t.isEmpty() && (t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-'))) {
    negative = t.front() == QLatin1Char('-');
    t = t.mid(1);
  }
  if (t.isEmpty()) return std::nullopt;
  std::int64_t v = 0;
  for (QChar c : t) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int d = c.unicode() - '0';
    if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;  // far outside any range
    v = v * 10 + d;
  }
  return negative ? -v : v;
}

}  // namespace tavorin
