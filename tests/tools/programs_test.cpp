// kaldo8_sim and kaldo8_probe as programs: the simulator driven through its
// standard input, the probe finding it and printing its events.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "probe/event_json.h"
#include "process.h"
#include "test_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using test::Process;

nlohmann::json parse(const std::optional<std::string>& line) {
  if (!line) return nullptr;
  return nlohmann::json::parse(*line, nullptr, false);
}

TEST(Programs, ProbeFindsTheSimulatorAndPrintsItsSamples) {
  Process sim({KALDO8_SIM, "--model", "KALDO8 test"});
  const auto pty = sim.read_line(5.0);
  ASSERT_TRUE(pty.has_value());
  sim.write_line("temp 1 30.25");
  EXPECT_EQ(sim.read_line(5.0), "ok");
  sim.write_line("temp 9 1");
  EXPECT_EQ(sim.read_line(5.0).value_or("").rfind("error: ", 0), 0u);
  sim.write_line("present 8 off");
  EXPECT_EQ(sim.read_line(5.0), "ok");

  Process probe({KALDO8_PROBE, "--port", *pty, "--samples", "2", "--interval", "1"});
  EXPECT_EQ(parse(probe.read_line(5.0)),
            nlohmann::json({{"event", "searching"}, {"ports", {*pty}}}));
  const auto connected = parse(probe.read_line(5.0));
  EXPECT_EQ(connected["event"], "connected");
  EXPECT_EQ(connected["device"], nlohmann::json({{"model", "KALDO8 test"},
                                                 {"model_code", "K8-8T"},
                                                 {"firmware", "1.4.0"},
                                                 {"hardware", "B"},
                                                 {"protocol", "1.0"},
                                                 {"role", 2},
                                                 {"temp_count", 8},
                                                 {"port", *pty}}));
  for (int n = 0; n < 2; ++n) {
    const auto sample = parse(probe.read_line(5.0));
    ASSERT_EQ(sample["event"], "sample") << sample;
    EXPECT_EQ(sample["temperatures"][0], 30.25);
    EXPECT_EQ(sample["present"][7], false);
    EXPECT_EQ(sample["timestamp"].get<std::string>().size(), 26u);
  }
  EXPECT_EQ(probe.wait(3.0), 0);
  EXPECT_EQ(probe.read_line(1.0), std::nullopt);  // nothing after the last sample

  sim.signal(SIGTERM);
  EXPECT_EQ(sim.wait(3.0), 0);
}

// SIGTERM (a service manager, kill) ends it as Ctrl+C does.
TEST(Programs, ProbeInterruptedBeforeItsSamplesEndsWithOne) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Process probe({KALDO8_PROBE, "--port", "/nonexistent/ttyUSB0", "--samples", "1"});
    EXPECT_EQ(parse(probe.read_line(5.0)),
              nlohmann::json({{"event", "searching"}, {"ports", {"/nonexistent/ttyUSB0"}}}));
    EXPECT_EQ(parse(probe.read_line(5.0)), nlohmann::json({{"event", "not_found"}}));
    probe.signal(signal);
    EXPECT_EQ(probe.wait(3.0), 1);
  }
}

// Output on a full disk: the run ends at once with a code of its own and
// says why, instead of going on (or ending well) with nothing written.
TEST(Programs, ProbeOutputThatCannotBeWrittenEndsWithThree) {
  const std::vector<std::vector<std::string>> runs = {
      {KALDO8_PROBE, "--port", "/nonexistent/ttyUSB0"},
      {KALDO8_PROBE, "--port", "/nonexistent/ttyUSB0", "--samples", "1"},
      {KALDO8_PROBE, "--help"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    Process probe(args, {.output_file = "/dev/full", .capture_errors = true});
    EXPECT_EQ(probe.wait(5.0), 3);
    EXPECT_EQ(probe.read_error_line(2.0),
              "kaldo8_probe: cannot write the output: " + std::string(std::strerror(ENOSPC)));
  }
}

TEST(Programs, ProbeOptionErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--samples", "99999999999"}, "--samples 99999999999: out of range (1 to 2147483647)"},
      {{"--samples", "0"}, "--samples 0: out of range (1 to 2147483647)"},
      {{"--samples", "-3"}, "--samples -3: out of range (1 to 2147483647)"},
      {{"--samples", "12x"}, "--samples needs a whole number, not '12x'"},
      {{"--samples", ""}, "--samples needs a whole number, not ''"},
      {{"--interval", "99999999999"}, "--interval 99999999999: out of range (0 to 2147483647)"},
      {{"--interval", "five"}, "--interval needs a whole number of seconds, not 'five'"},
      {{"--samples"}, "unknown or incomplete option '--samples'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args{KALDO8_PROBE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Process probe(args, {.output_file = {}, .capture_errors = true});
    EXPECT_EQ(probe.wait(5.0), 2);
    EXPECT_EQ(probe.read_error_line(2.0), "kaldo8_probe: " + c.message);
    EXPECT_EQ(probe.read_line(1.0), std::nullopt);  // nothing on standard output
  }
}

// A technician reading --help learns every line it can print.
TEST(Programs, ProbeHelpNamesEveryEventAndKey) {
  Process probe({KALDO8_PROBE, "--help"});
  std::string help;
  while (const auto line = probe.read_line(5.0)) help += *line + "\n";
  EXPECT_EQ(probe.wait(3.0), 0);

  auto device = std::make_shared<const DeviceInfo>(
      DeviceInfo{"KALDO8", "K8-8T", "1.4.0", "B", "1.0", 2, 8, "COM3"});
  StateSnapshot snapshot;
  snapshot.device = device;
  const Event events[] = {Searching{{"COM3"}}, NotFound{},     Connected{device},
                          Sampled{snapshot},   PollWarning{1}, DebugError{"x"},
                          Disconnected{"x"}};
  for (const Event& event : events) {
    const auto json = probe::event_to_json(event);
    EXPECT_NE(help.find(json["event"].get<std::string>()), std::string::npos) << json;
    for (const auto& [key, value] : json.items()) {
      EXPECT_NE(help.find('"' + key + '"'), std::string::npos) << key;
      if (value.is_object()) {
        for (const auto& [inner, unused] : value.items())
          EXPECT_NE(help.find('"' + inner + '"'), std::string::npos) << inner;
      }
    }
  }
  for (const char* words : {"SIGTERM", "Ctrl+C", "0 after N samples", "1 ended by", "2 wrong",
                            "3 the output could not be"})
    EXPECT_NE(help.find(words), std::string::npos) << words;
}

TEST(Programs, SimulatorKeepsItsLinkOnlyWhileItRuns) {
  // Stands in for /dev.
  const testing::TempDir dev("kaldo_tools_");
  const fs::path link = dev.path() / "ttyUSB97";
  const fs::path other = dev.path() / "ttyUSB98";
  Process sim({KALDO8_SIM, "--link", link.string(), "--baud", "9600"});
  const auto pty = sim.read_line(5.0);
  ASSERT_TRUE(pty.has_value());
  EXPECT_EQ(fs::read_symlink(link), *pty);

  sim.write_line("unlink");
  EXPECT_EQ(sim.read_line(5.0), "ok");
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  sim.write_line("link " + other.string());
  EXPECT_EQ(sim.read_line(5.0), "ok");
  EXPECT_EQ(fs::read_symlink(other), *pty);

  // A file that is not a link is never replaced.
  { std::ofstream(link) << "x"; }
  sim.write_line("link " + link.string());
  EXPECT_EQ(sim.read_line(5.0).value_or("").rfind("error: ", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(link));

  sim.write_line("link " + other.string());
  EXPECT_EQ(sim.read_line(5.0), "ok");
  sim.close_input();  // it keeps running without its input
  EXPECT_EQ(sim.wait(0.3), std::nullopt);
  sim.signal(SIGINT);
  EXPECT_EQ(sim.wait(3.0), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
  EXPECT_TRUE(fs::is_regular_file(link));
}

}  // namespace
}  // namespace kaldo
