// kaldo8_sim: a simulated KALDO8 instrument on a pseudo-terminal, for tests,
// benchmarks and trying the logger without the hardware.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "model/temperature_text.h"
#include "sim/simulator.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* USAGE = R"(Usage: kaldo8_sim [options]
Plays a KALDO8 temperature instrument (ORVIK_BUS_AT 1.0) on a pseudo-terminal.
The first line on standard output is the terminal's path: open it as the
serial port. Commands are then read from standard input, one per line; each
is answered by "ok" or "error: <reason>" (status, counts and help print
their text first). The instrument keeps running when standard input ends.

Options:
  --link PATH     also make PATH a symbolic link to the terminal (for example
                  /dev/ttyUSB97, so that the logger lists it; needs the right
                  to write there); removed again on exit
  --baud N        pace the output like an N-baud line (9600: like the real one)
  --answer-log PATH
                  write one line per GET_ALL answered soundly and whole, as it
                  leaves: the local time (YYYY-MM-DDTHH:MM:SS.ffffff), then for
                  S1 to S8 the temperature, present and valid as a day file's
                  row holds them (";21,50;1;1"; ";;0;0" past the probe count)
  --model NAME    model name (default KALDO8)
  --count N       probe count (default 8)
  -c, --command CMD
                  apply one command at start (repeatable), e.g. -c "temp 1 21.5"
  -h, --help      this text

Program commands (besides the instrument's below):
  link PATH       make PATH a symbolic link to the terminal (replaces ours)
  unlink          remove that link
  quit            end (as do SIGINT and SIGTERM)

)";

int signal_pipe[2] = {-1, -1};

// One line of the answer log for a poll answered from `state`.
std::string answer_line(const kaldo::sim::InstrumentState& state) {
  std::string line = kaldo::format_iso(kaldo::local_now());
  for (int i = 0; i < kaldo::sim::PROBES; ++i) {
    const kaldo::sim::SimProbe& p = state.probes[static_cast<std::size_t>(i)];
    // The host takes only the probes of the count it is told.
    const bool taken = i < state.temp_count;
    line += ';';
    if (taken && p.centi) line += kaldo::temperature_file_text(*p.centi / 100.0);
    line += taken && p.present ? ";1" : ";0";
    line += taken && p.valid ? ";1" : ";0";
  }
  line += '\n';
  return line;
}

extern "C" void on_signal(int) {
  const char byte = 1;
  (void)!::write(signal_pipe[1], &byte, 1);
}

class Link {
 public:
  explicit Link(std::string target) : target_(std::move(target)) {}
  ~Link() { remove(); }

  // Never replaces anything but a symbolic link.
  std::string make(const fs::path& path) {
    remove();
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::exists(status)) {
      if (!fs::is_symlink(status)) return path.string() + " exists and is not a symbolic link";
      fs::remove(path, ec);
      if (ec) return ec.message();
    }
    fs::create_symlink(target_, path, ec);
    if (ec) return "cannot create " + path.string() + ": " + ec.message();
    path_ = path;
    return {};
  }

  // Only while it still points at our terminal.
  void remove() {
    if (path_.empty()) return;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path_, ec)) && fs::read_symlink(path_, ec) == target_) {
      fs::remove(path_, ec);
    }
    path_.clear();
  }

  const fs::path& path() const { return path_; }

 private:
  fs::path target_;
  fs::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  kaldo::sim::InstrumentState initial;
  std::string link_path;
  std::string answer_log_path;
  std::vector<std::string> commands;

  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "-h" || arg == "--help") {
      std::cout << USAGE << kaldo::sim::COMMAND_HELP << '\n';
      return 0;
    } else if (arg == "--link" && has_value) {
      link_path = args[++i];
    } else if (arg == "--answer-log" && has_value) {
      answer_log_path = args[++i];
    } else if (arg == "--baud" && has_value) {
      commands.push_back("baud " + args[++i]);
    } else if (arg == "--model" && has_value) {
      commands.push_back("model " + args[++i]);
    } else if (arg == "--count" && has_value) {
      commands.push_back("count " + args[++i]);
    } else if ((arg == "-c" || arg == "--command") && has_value) {
      commands.push_back(args[++i]);
    } else {
      std::cerr << "kaldo8_sim: unknown or incomplete option '" << arg << "'\n\n" << USAGE;
      return 2;
    }
  }
  for (const std::string& command : commands) {
    const auto result = kaldo::sim::apply_command(initial, command);
    if (!result.ok) {
      std::cerr << "kaldo8_sim: " << result.message << '\n';
      return 2;
    }
  }

  if (::pipe(signal_pipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = on_signal;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> answer_log(nullptr, std::fclose);
  if (!answer_log_path.empty()) {
    answer_log.reset(std::fopen(answer_log_path.c_str(), "w"));
    if (!answer_log) {
      std::cerr << "kaldo8_sim: cannot write " << answer_log_path << ": " << std::strerror(errno)
                << '\n';
      return 1;
    }
  }
  kaldo::sim::Simulator::PollAnswered on_poll_answered;
  if (answer_log) {
    on_poll_answered = [log = answer_log.get()](const kaldo::sim::InstrumentState& state) {
      const std::string line = answer_line(state);
      // Flushed at once: whoever reads the counts finds every line written.
      std::fwrite(line.data(), 1, line.size(), log);
      std::fflush(log);
    };
  }

  try {
    kaldo::sim::Simulator simulator(initial, on_poll_answered);
    Link link(simulator.path());
    if (!link_path.empty()) {
      if (const std::string error = link.make(link_path); !error.empty()) {
        std::cerr << "kaldo8_sim: " << error << '\n';
        return 1;
      }
    }
    std::cout << simulator.path() << std::endl;
    std::cerr << "kaldo8_sim: instrument on " << simulator.path()
              << (link.path().empty() ? "" : " (link " + link.path().string() + ")") << '\n';

    bool input_open = true;
    std::string pending;
    while (true) {
      pollfd fds[2] = {{signal_pipe[0], POLLIN, 0}, {input_open ? 0 : -1, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[0].revents != 0) break;
      if (fds[1].revents == 0) continue;
      char buffer[1024];
      const ssize_t n = ::read(0, buffer, sizeof buffer);
      if (n <= 0) {
        input_open = false;  // keep playing the instrument until a signal
        continue;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
      bool quit = false;
      for (std::size_t end; !quit && (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "quit") {
          quit = true;
        } else if (word == "link") {
          const std::string error = rest.empty() ? "link: needs a path" : link.make(rest);
          std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
        } else if (word == "unlink") {
          link.remove();
          std::cout << "ok" << std::endl;
        } else {
          const auto result = simulator.command(line);
          if (result.ok && !result.message.empty()) std::cout << result.message << '\n';
          std::cout << (result.ok ? "ok" : "error: " + result.message) << std::endl;
        }
      }
      if (quit) break;
    }
    simulator.stop();
  } catch (const std::exception& e) {
    std::cerr << "kaldo8_sim: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
