// Test helper: runs one of our programs with pipes on its standard input and
// output, reads its output line by line with a time-out, signals it and
// collects its exit code.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kaldo::test {

// Where a child's output goes beyond the defaults (standard output into a
// pipe read by read_line, standard error shared with the test).
struct Redirect {
  std::string output_file;      // standard output into this file instead
  bool capture_errors = false;  // standard error into a pipe read by read_error_line
};

class Process {
 public:
  explicit Process(std::vector<std::string> args, const Redirect& redirect = {}) {
    int in[2], out[2], err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        (redirect.capture_errors && ::pipe2(err, O_CLOEXEC) != 0)) {
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (redirect.output_file.empty())
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, redirect.output_file.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (redirect.capture_errors) posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    if (error != 0) throw std::runtime_error("cannot start " + args[0]);
  }

  ~Process() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    close_input();
    ::close(output_);
    if (errors_ >= 0) ::close(errors_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void write_line(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("write to the child failed");
    }
  }

  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // The next output line, or nothing at the end of output or after the time-out.
  std::optional<std::string> read_line(double timeout_s) {
    return next_line(output_, buffer_, timeout_s);
  }
  // The same from standard error, when it was captured.
  std::optional<std::string> read_error_line(double timeout_s) {
    return next_line(errors_, error_buffer_, timeout_s);
  }

  void signal(int number) { ::kill(pid_, number); }

  // The exit code, or nothing when it has not ended within the time-out (or
  // ended by a signal).
  std::optional<int> wait(double timeout_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (!exit_code_) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      ::usleep(10'000);
    }
    return exit_code_;
  }

 private:
  static std::optional<std::string> next_line(int fd, std::string& buffer, double timeout_s) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    while (true) {
      if (const auto newline = buffer.find('\n'); newline != std::string::npos) {
        std::string line = buffer.substr(0, newline);
        buffer.erase(0, newline + 1);
        return line;
      }
      if (fd < 0) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string buffer_;
  std::string error_buffer_;
  std::optional<int> exit_code_;
};

}  // namespace kaldo::test
