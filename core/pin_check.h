#pragma once
// The one question every guarded action asks before it goes on. The window shell answers it with its
// PIN gate and pad.
#include <QString>

namespace tavorin {

class PinCheck {
 public:
  virtual ~PinCheck() = default;
  // True when the action may go on; asks for the PIN first where the security switches say so.
  virtual bool _require_pin(const QString& action) = 0;
};

}  // namespace tavorin
