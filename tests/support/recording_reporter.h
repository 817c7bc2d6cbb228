#pragma once
// A MessageReporter that keeps what it was told, for tests of the print roads.
#include <QString>
#include <vector>

#include "printing/message_reporter.h"

namespace tavorin::test {

class RecordingReporter : public MessageReporter {
 public:
  struct Message {
    QString kind;  // "warning", "error", "information"
    QString title;
    QString text;
  };
  void warning(const QString& title, const QString& text) override { messages.push_back({"warning", title, text}); }
  void error(const QString& title, const QString& text) override { messages.push_back({"error", title, text}); }
  void information(const QString& title, const QString& text) override {
    messages.push_back({"information", title, text});
  }
  std::vector<Message> messages;
};

}  // namespace tavorin::test
