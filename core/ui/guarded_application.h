#pragma once
// The last net under every handler: an exception that would leave Qt's event loop is logged and shown,
// and the program goes on. Each action should end its own failures with its own message; this only
// keeps a fault that slipped through from ending the program.
#include <QApplication>
#include <functional>

namespace tavorin {

inline const QString UNCAUGHT_TITLE = QStringLiteral("Error");
// "Something went wrong:\n{text}"
QString uncaught_error_text(const QString& what);

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the message; the window layer's box by default, tests record it instead.
  using Reporter = std::function<void(const QString& title, const QString& text)>;
  // Returns the reporter it replaces.
  static Reporter set_reporter(Reporter reporter);
  // What notify does with an exception it caught: log it, and report it once the failing event has returned
  // (one box at a time).
  static void report_uncaught(const QString& what);
};

}  // namespace tavorin
