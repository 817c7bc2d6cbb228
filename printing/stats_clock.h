#pragma once
// The time the statistics read: injected, so period bounds, trend months and the projection can be
// checked at fixed dates (month ends, leap days, far-off time zones).
#include <QDateTime>
#include <cstdint>

namespace tavorin {

class StatsClock {
 public:
  virtual ~StatsClock() = default;
  // The current moment, carrying the local time zone: date() of it is the local calendar date.
  virtual QDateTime now() const = 0;
};

class SystemStatsClock : public StatsClock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// The local calendar date of the clock's moment.
QDate local_today(const StatsClock& clock);
// The clock's moment in microseconds since the epoch (UTC).
std::int64_t utc_micros(const StatsClock& clock);

}  // namespace tavorin
