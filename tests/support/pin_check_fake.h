#pragma once
#include <QStringList>

#include "core/pin_check.h"

namespace tavorin::test {

// Notes every action asked about and gives the test's answer.
struct RecordingPinCheck : PinCheck {
  RecordingPinCheck(QStringList& asked, bool& answer) : asked(asked), answer(answer) {}
  bool _require_pin(const QString& action) override {
    asked << action;
    return answer;
  }
  QStringList& asked;
  bool& answer;
};

}  // namespace tavorin::test
