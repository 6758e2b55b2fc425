#include "app/signal_bridge.h"

#include <QObject>
#include <csignal>

#ifdef _WIN32
#include <QTimer>
#include <atomic>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#endif

namespace kaldo {

#ifdef _WIN32

namespace {
std::atomic<bool> g_requested{false};
void on_signal(int) { g_requested = true; }
}  // namespace

void close_on_termination_signals(QObject* context, std::function<void()> close) {
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // Windows runs console handlers on a thread of their own; a flag and a
  // short poll bring the request to the UI thread.
  auto* poll = new QTimer(context);
  QObject::connect(poll, &QTimer::timeout, context, [close = std::move(close)] {
    if (g_requested.exchange(false)) close();
  });
  poll->start(200);
}

#else

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe calls here: one write to the self-pipe.
void on_signal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void close_on_termination_signals(QObject* context, std::function<void()> close) {
  if (g_pipe[0] < 0) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
    for (int fd : g_pipe) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [close = std::move(close)] {
    char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    close();
  });

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

#endif

}  // namespace kaldo
