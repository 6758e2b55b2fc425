// kaldo8_sim and kaldo8_probe as programs: the simulator driven through its
// standard input, the probe finding it and printing its events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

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

TEST(Programs, ProbeInterruptedBeforeItsSamplesEndsWithOne) {
  Process probe({KALDO8_PROBE, "--port", "/nonexistent/ttyUSB0", "--samples", "1"});
  EXPECT_EQ(parse(probe.read_line(5.0)),
            nlohmann::json({{"event", "searching"}, {"ports", {"/nonexistent/ttyUSB0"}}}));
  EXPECT_EQ(parse(probe.read_line(5.0)), nlohmann::json({{"event", "not_found"}}));
  probe.signal(SIGINT);
  EXPECT_EQ(probe.wait(3.0), 1);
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
