#include "printing/stats_clock.h"

namespace tavorin {

QDate local_today(const StatsClock& clock) { return clock.now().date(); }

std::int64_t utc_micros(const StatsClock& clock) {
  // QDateTime keeps milliseconds; that is the finest the system clock gives Qt anyway.
  return clock.now().toMSecsSinceEpoch() * 1000;
}

}  // namespace tavorin
