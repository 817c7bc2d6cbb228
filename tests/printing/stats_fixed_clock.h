#pragma once
// A clock that stands still at a given local moment, in a given offset from UTC.
#include <QTimeZone>

#include "printing/stats_clock.h"

namespace tavorin::test {

class FixedStatsClock : public StatsClock {
 public:
  // local: "yyyy-MM-ddTHH:mm:ss[.zzz]" in a zone offset_seconds ahead of UTC.
  explicit FixedStatsClock(const QString& local, int offset_seconds = 0)
      : now_(QDateTime::fromString(local, Qt::ISODateWithMs)) {
    now_ = QDateTime(now_.date(), now_.time(), QTimeZone(offset_seconds));
  }
  QDateTime now() const override { return now_; }

 private:
  QDateTime now_;
};

}  // namespace tavorin::test
