// kaldo8_probe: runs the real acquisition thread and prints each of its
// events as one JSON object per line, for technicians checking a line.
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/acquisition_worker.h"
#include "probe/event_json.h"
#include "serial/serial_port.h"

namespace {

constexpr const char* USAGE = R"(Usage: kaldo8_probe [options]
Finds the KALDO8 instrument like the logger does and prints every event of
the acquisition thread as one JSON object per line.

  --samples N     end after N samples (1 to 2147483647; exit code 0)
  --interval S    seconds between polls (whole number, default 5)
  --port PATH     try only this port (repeatable); default: the system's list
  --list          print the system's port list as {"ports": [...]} and end,
                  opening nothing
  -h, --help      this text

Every line is an object whose "event" names its kind; the other keys:
  searching      "ports": the ports about to be tried
  not_found      none: no port answered; the search starts again
  connected      "device": {"model", "model_code", "firmware", "hardware",
                 "protocol", "role", "temp_count", "port"}
  sample         "timestamp" (local, YYYY-MM-DDTHH:MM:SS.ffffff),
                 "temperatures" (degrees C; null for none), "valid", "present"
                 (one per probe), "port"
  poll_warning   "count": polls in a row without an answer
  debug_error    "message"
  disconnected   "reason"

Ctrl+C (SIGINT) or SIGTERM ends it.
Exit codes: 0 after N samples (or --list, --help); 1 ended by Ctrl+C or
SIGTERM before N samples; 2 wrong options; 3 the output could not be
written (a full disk, for one): the reason goes to standard error.
)";

constexpr int EXIT_INTERRUPTED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_OUTPUT = 3;

constexpr auto PUMP_PERIOD = std::chrono::milliseconds(50);
constexpr double SHUTDOWN_JOIN_S = 1.2;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_signal(int) { interrupted = 1; }

enum class Count { ok, malformed, out_of_range };

Count parse_count(std::string_view text, int& value, int lowest) {
  int parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec == std::errc::result_out_of_range) return Count::out_of_range;
  if (ec != std::errc() || end != text.data() + text.size()) return Count::malformed;
  if (parsed < lowest) return Count::out_of_range;
  value = parsed;
  return Count::ok;
}

int usage_error(const std::string& message) {
  std::cerr << "kaldo8_probe: " << message << "\n\n" << USAGE;
  return EXIT_USAGE;
}

// A count option's value, or the usage error's message.
std::optional<std::string> read_count(const std::string& option, const std::string& text,
                                      int& value, int lowest, const char* unit) {
  switch (parse_count(text, value, lowest)) {
    case Count::ok:
      return std::nullopt;
    case Count::out_of_range:
      return option + " " + text + ": out of range (" + std::to_string(lowest) + " to " +
             std::to_string(std::numeric_limits<int>::max()) + ")";
    case Count::malformed:
      break;
  }
  return option + " needs a whole number" + unit + ", not '" + text + "'";
}

// Writes and flushes one piece of output; false, with the reason on
// standard error, when it did not reach its destination.
bool emit(std::string_view text) {
  errno = 0;
  std::cout << text;
  std::cout.flush();
  if (std::cout) return true;
  const int error = errno;
  std::cerr << "kaldo8_probe: cannot write the output: "
            << (error != 0 ? std::strerror(error) : "write error") << std::endl;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int samples_wanted = -1;
  int interval = 5;
  bool list_only = false;
  std::vector<std::string> ports;

  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "-h" || arg == "--help") {
      return emit(USAGE) ? 0 : EXIT_OUTPUT;
    } else if (arg == "--list") {
      list_only = true;
    } else if (arg == "--samples" && has_value) {
      if (const auto error = read_count(arg, args[++i], samples_wanted, 1, "")) {
        return usage_error(*error);
      }
    } else if (arg == "--interval" && has_value) {
      if (const auto error = read_count(arg, args[++i], interval, 0, " of seconds")) {
        return usage_error(*error);
      }
    } else if (arg == "--port" && has_value) {
      ports.push_back(args[++i]);
    } else {
      return usage_error("unknown or incomplete option '" + arg + "'");
    }
  }

  if (list_only) {
    return emit(kaldo::probe::json_line({{"ports", kaldo::list_com_ports()}}) + "\n") ? 0
                                                                                      : EXIT_OUTPUT;
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);

  kaldo::PortLister lister;
  if (!ports.empty()) lister = [ports] { return ports; };

  kaldo::EventQueue queue;
  kaldo::AcquisitionWorker worker(queue, interval, lister);
  worker.start();

  int samples = 0;
  bool done = false;
  bool output_failed = false;
  while (!done && !output_failed && !interrupted) {
    std::this_thread::sleep_for(PUMP_PERIOD);
    while (auto event = queue.try_get()) {
      // A line that cannot be written ends the run: nobody would see the rest.
      if (!emit(kaldo::probe::json_line(kaldo::probe::event_to_json(*event)) + "\n")) {
        output_failed = true;
        break;
      }
      if (std::holds_alternative<kaldo::Sampled>(*event) && ++samples == samples_wanted) {
        done = true;
        break;
      }
    }
  }

  worker.stop();
  worker.join_for(SHUTDOWN_JOIN_S);
  if (output_failed) return EXIT_OUTPUT;
  return done ? 0 : EXIT_INTERRUPTED;
}
