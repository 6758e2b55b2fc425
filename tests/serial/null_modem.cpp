// kaldo_null_modem LINK_A LINK_B: two pseudo-terminals joined like a null-modem
// cable. Whatever is written to one slave comes out of the other. Each slave
// gets a symbolic link at the given path, so that Wine can map a COM port to
// each end (scripts/windows-check.sh). Runs until SIGTERM or SIGINT, then
// removes the links.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t stop = 0;

void on_signal(int) { stop = 1; }

struct End {
  int master = -1;
  int slave = -1;  // held open so that the master never sees a hang-up
  std::string link;
};

bool open_end(End& end, const char* link) {
  char name[256] = {};
  termios raw{};
  ::cfmakeraw(&raw);
  if (::openpty(&end.master, &end.slave, name, &raw, nullptr) != 0) {
    std::perror("openpty");
    return false;
  }
  ::unlink(link);
  if (::symlink(name, link) != 0) {
    std::perror(link);
    return false;
  }
  end.link = link;
  return true;
}

// Copies what one master has to the other; false when the line is broken.
bool pass(const End& from, const End& to) {
  unsigned char buffer[4096];
  const ssize_t n = ::read(from.master, buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EIO;
  for (ssize_t done = 0; done < n;) {
    const ssize_t w = ::write(to.master, buffer + done, static_cast<std::size_t>(n - done));
    if (w < 0 && errno != EINTR) return false;
    if (w > 0) done += w;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LINK_A LINK_B\n", argv[0]);
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);

  End a, b;
  int status = 1;
  if (open_end(a, argv[1]) && open_end(b, argv[2])) {
    std::printf("%s <-> %s\n", argv[1], argv[2]);
    std::fflush(stdout);
    status = 0;
    while (!stop) {
      pollfd fds[2] = {{a.master, POLLIN, 0}, {b.master, POLLIN, 0}};
      if (::poll(fds, 2, 200) < 0) {
        if (errno == EINTR) continue;
        status = 1;
        break;
      }
      if (((fds[0].revents & POLLIN) && !pass(a, b)) ||
          ((fds[1].revents & POLLIN) && !pass(b, a))) {
        status = 1;
        break;
      }
    }
  }
  for (const End* end : {&a, &b}) {
    if (!end->link.empty()) ::unlink(end->link.c_str());
  }
  return status;
}
