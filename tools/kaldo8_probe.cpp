// kaldo8_probe: runs the real acquisition thread and prints each of its
// events as one JSON object per line, for technicians checking a line.
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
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

  --samples N     end after N samples (exit code 0)
  --interval S    seconds between polls (whole number, default 5)
  --port PATH     try only this port (repeatable); default: the system's list
  --list          print the system's port list and end, opening nothing
  -h, --help      this text

Ctrl+C ends it; the exit code is then 1 (interrupted before N samples).
)";

constexpr auto PUMP_PERIOD = std::chrono::milliseconds(50);
constexpr double SHUTDOWN_JOIN_S = 1.2;

volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_signal(int) { interrupted = 1; }

bool parse_count(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

int usage_error(const std::string& message) {
  std::cerr << "kaldo8_probe: " << message << "\n\n" << USAGE;
  return 2;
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
      std::cout << USAGE;
      return 0;
    } else if (arg == "--list") {
      list_only = true;
    } else if (arg == "--samples" && has_value) {
      if (!parse_count(args[++i], samples_wanted) || samples_wanted < 1) {
        return usage_error("--samples needs a whole number of at least 1");
      }
    } else if (arg == "--interval" && has_value) {
      if (!parse_count(args[++i], interval)) {
        return usage_error("--interval needs a whole number of seconds");
      }
    } else if (arg == "--port" && has_value) {
      ports.push_back(args[++i]);
    } else {
      return usage_error("unknown or incomplete option '" + arg + "'");
    }
  }

  if (list_only) {
    std::cout << kaldo::probe::json_line({{"ports", kaldo::list_com_ports()}}) << std::endl;
    return 0;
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
  while (!done && !interrupted) {
    std::this_thread::sleep_for(PUMP_PERIOD);
    while (auto event = queue.try_get()) {
      std::cout << kaldo::probe::json_line(kaldo::probe::event_to_json(*event)) << std::endl;
      if (std::holds_alternative<kaldo::Sampled>(*event) && ++samples == samples_wanted) {
        done = true;
        break;
      }
    }
  }

  worker.stop();
  worker.join_for(SHUTDOWN_JOIN_S);
  return done ? 0 : 1;
}
