#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a service manager, Ctrl+C in a terminal) delivered as a Qt
// signal on the thread that made the object, so the program can end through its own Exit path instead
// of dying with its run row open. The handler only writes the signal number into a socket pair; a
// QSocketNotifier reads it in the event loop.
#include <QObject>

class QSocketNotifier;

namespace tavorin {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Takes over the three signals until destroyed, when their default action comes back. Only one
  // object may exist at a time; a second one catches nothing.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;
  bool active() const { return notifier_ != nullptr; }
  // Signals caught so far wait until this is called, so one that arrives while the program is still
  // being built is not emitted before anybody listens.
  void start_delivering();

 signals:
  void received(int signal_number);

 private:
  void read_pending();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tavorin
