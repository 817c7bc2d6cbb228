#include "platform/termination_signals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavorin {

namespace {
constexpr int CAUGHT[] = {SIGTERM, SIGINT, SIGHUP};
// [0] is written by the handler, [1] read by the notifier; -1 while no object catches.
int g_pair[2] = {-1, -1};

void on_signal(int signal_number) {
  const int saved = errno;  // the interrupted code may be about to read errno
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  // Non-blocking: with the socket full, the signals already waiting say enough.
  [[maybe_unused]] const ssize_t n = ::write(g_pair[0], &byte, 1);
  errno = saved;
}
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (g_pair[0] >= 0) return;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) return;
  g_pair[0] = fds[0];
  g_pair[1] = fds[1];
  notifier_ = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
  notifier_->setEnabled(false);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::read_pending);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : CAUGHT) ::sigaction(s, &sa, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int s : CAUGHT) ::sigaction(s, &sa, nullptr);
  notifier_->setEnabled(false);
  ::close(g_pair[0]);
  ::close(g_pair[1]);
  g_pair[0] = g_pair[1] = -1;
}

void TerminationSignals::start_delivering() {
  if (notifier_) notifier_->setEnabled(true);
}

void TerminationSignals::read_pending() {
  unsigned char bytes[16];
  ssize_t n;
  while ((n = ::read(g_pair[1], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) emit received(bytes[i]);
  }
}

}  // namespace tavorin
