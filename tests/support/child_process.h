// A helper program started by a test, talked to through its standard input
// and output, one line at a time; on POSIX and Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "common/windows_api.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kaldo::testing {

// `name` in the folder of the running test program (".exe" added on Windows).
inline std::filesystem::path beside_this_program(const std::string& name) {
#ifdef _WIN32
  wchar_t buf[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  return std::filesystem::path(buf).parent_path() / (name + ".exe");
#else
  // The link names the running executable itself, so the result does not depend on the working
  // directory.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
#endif
}

// Owns the process and this side's two pipe ends. Calls block: the child has to answer line by
// line and to end when its input ends, or read_line() and the destructor wait forever.
class ChildProcess {
 public:
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args) {
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr;
    if (!CreatePipe(&child_in, &to_child_, &inherit, 0) ||
        !CreatePipe(&from_child_, &child_out, &inherit, 0))
      throw std::runtime_error("CreatePipe failed");
    // This side's ends must not be inherited: a child holding the write end of its own input would
    // never see that input end.
    SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = quoted(program.wstring());
    for (const auto& a : args) line += L" " + quoted(std::filesystem::path(a).wstring());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = child_in;
    si.hStdOutput = child_out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &si, &pi);
    // The child's ends are closed here whether or not it started; an open child_out would keep
    // read_line() from ever seeing the end of output.
    CloseHandle(child_in);
    CloseHandle(child_out);
    if (!started) throw std::runtime_error("CreateProcess failed for " + program.string());
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
#else
    // A child that ended must not end the test when it is written to.
    ::signal(SIGPIPE, SIG_IGN);
    // Close-on-exec drops the original descriptors at execv, while the copies dup2 makes as 0 and
    // 1 stay open.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers lead into argv_text, which must be complete before they are taken and
    // unchanged until execv.
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A program that cannot be run does not throw here: execv returns, the child exits with 127,
    // and this side sees the end of output and that code from wait().
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
#endif
  }

  // Input is closed before waiting, since its end is what tells the child to finish.
  ~ChildProcess() {
    close_input();
    wait();
#ifdef _WIN32
    if (from_child_ != nullptr) CloseHandle(from_child_);
#else
    if (from_child_ >= 0) ::close(from_child_);
#endif
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  std::int64_t pid() const { return static_cast<std::int64_t>(pid_); }

  void send(const std::string& line) {
    const std::string text = line + "\n";
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(to_child_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
#else
    // A write may take only part of the text, so the rest is sent in turn. An error other than an
    // interruption, such as a child that has ended, drops what is left without a report.
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(to_child_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
#endif
  }

  // The next line the child writes, without its line end; "" once it ended.
  std::string read_line() {
    std::string line;
    // Reading byte by byte takes nothing past the line feed, so no buffer has to be kept between
    // calls.
    char c = 0;
    for (;;) {
#ifdef _WIN32
      DWORD n = 0;
      if (!ReadFile(from_child_, &c, 1, &n, nullptr) || n == 0) break;
#else
      const ssize_t n = ::read(from_child_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
#endif
      if (c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }

  // What it says to `command`.
  std::string ask(const std::string& command) {
    send(command);
    return read_line();
  }

  // Its standard input ends.
  void close_input() {
#ifdef _WIN32
    if (to_child_ != nullptr) CloseHandle(std::exchange(to_child_, nullptr));
#else
    // The member is reset as it is closed, so a second call, such as the destructor's, does
    // nothing.
    if (to_child_ >= 0) ::close(std::exchange(to_child_, -1));
#endif
  }

  // Ends it at once, as a crash or the task manager would.
  void kill() {
#ifdef _WIN32
    TerminateProcess(process_, 9);
#else
    ::kill(pid_, SIGKILL);
#endif
    wait();
  }

  // Its exit code once it has ended (and is reaped).
  int wait() {
#ifdef _WIN32
    if (process_ == nullptr) return exit_code_;
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(std::exchange(process_, nullptr));
    exit_code_ = static_cast<int>(code);
#else
    // The process can be reaped only once; later calls return the remembered code.
    if (reaped_) return exit_code_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    return exit_code_;
  }

 private:
#ifdef _WIN32
  static std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
      if (c == L'\\') {
        ++slashes;
        continue;
      }
      // Backslashes matter only before a quote: one backslash and a quote become three backslashes
      // and a quote, while those before other characters stay as they are.
      out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
      slashes = 0;
      out += c;
    }
    // Trailing backslashes are doubled so that the closing quote is not escaped.
    out.append(slashes * 2, L'\\');
    return out + L"\"";
  }

  HANDLE process_ = nullptr;
  HANDLE to_child_ = nullptr;
  HANDLE from_child_ = nullptr;
  DWORD pid_ = 0;
#else
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  bool reaped_ = false;
#endif
  int exit_code_ = -1;
};

}  // namespace kaldo::testing
