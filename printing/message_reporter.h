#pragma once
// Where the print roads' messages go: modal boxes in the program (printing/ui), a recorder in tests.
#include <QString>

namespace tavorin {

class MessageReporter {
 public:
  virtual ~MessageReporter() = default;
  virtual void warning(const QString& title, const QString& text) = 0;
  virtual void error(const QString& title, const QString& text) = 0;
  virtual void information(const QString& title, const QString& text) = 0;
};

}  // namespace tavorin
