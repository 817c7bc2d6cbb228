#pragma once
// Numbers as the statistics show them: whole numbers with commas between thousands, and one decimal.
#include <QString>
#include <cstdint>

namespace tavorin {

QString with_thousands(std::int64_t value);  // 1234567 -> "1,234,567"
QString one_decimal(double value);           // 2.345 -> "2.3"

}  // namespace tavorin
