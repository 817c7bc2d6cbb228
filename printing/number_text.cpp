#include "printing/number_text.h"

namespace tavorin {

QString with_thousands(std::int64_t value) {
  // Through the unsigned magnitude, so the most negative value has a magnitude too.
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const QString digits = QString::number(magnitude);
  QString out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += digits[i];
  }
  return negative ? QLatin1Char('-') + out : out;
}

QString one_decimal(double value) { return QString::number(value, 'f', 1); }

}  // namespace tavorin
