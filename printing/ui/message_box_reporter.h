#pragma once
// The print roads' messages as modal message boxes over a window, their text shown as plain text.
#include <QPointer>
#include <QWidget>

#include "printing/message_reporter.h"

namespace tavorin {

class MessageBoxReporter : public MessageReporter {
 public:
  explicit MessageBoxReporter(QWidget* owner = nullptr) : owner_(owner) {}
  void warning(const QString& title, const QString& text) override;
  void error(const QString& title, const QString& text) override;
  void information(const QString& title, const QString& text) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace tavorin
