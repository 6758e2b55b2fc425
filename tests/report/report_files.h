// A day of rows written by the storage for the report tests, and the poppler
// tools that read a PDF back as a reader would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "history/report_data.h"
#include "storage/daily_storage.h"
#include "test_env.h"

namespace kaldo::testing {

// The output of a shell command; empty when it could not be run.
inline std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// 2026-01-15, a row a minute from 00:00 to 23:59 but none from 18:00 to
// 18:59. S1 at 5 °C, at 9 °C from 10:00 to 10:29, at 1 °C from 14:00 to
// 14:09; S2 to S7 at 4 °C, S8 not present. Two alarm rows.
inline void write_test_day(const std::filesystem::path& folder, LocalDate day) {
  DailyStorage storage(folder);
  const LocalTime midnight{std::chrono::local_days{day}};
  const auto origin = make_origin("KALDO8", "/dev/ttyUSB3");
  for (int minute = 0; minute < 24 * 60; ++minute) {
    if (minute >= 18 * 60 && minute < 19 * 60) continue;
    Sample s;
    s.timestamp = midnight + std::chrono::minutes(minute);
    s.origin = origin;
    double s1 = 5.0;
    if (minute >= 600 && minute < 630) s1 = 9.0;
    if (minute >= 840 && minute < 850) s1 = 1.0;
    s.readings.set(0, s1, true, true);
    for (std::size_t p = 1; p < 7; ++p) s.readings.set(p, 4.0, true, true);
    s.readings.set(7, std::nullopt, false, false);
    storage.write_sample(s);
  }
  storage.write_alarm_event(midnight + std::chrono::hours(10), 0, "ALARM_GORNY", 9.0, 8.0,
                            "Przekroczenie alarmu górnego");
  storage.write_alarm_event(midnight + std::chrono::minutes(630), 0, "ALARM_USTAPIL", 5.0, 8.0,
                            "Temperatura wróciła do zakresu");
}

inline std::vector<AlarmSetting> test_thresholds() {
  std::vector<AlarmSetting> t(8);
  t[0] = AlarmSetting{true, 2.0, true, 8.0};
  return t;
}

inline ReportHeading test_heading() {
  ReportHeading h;
  h.site = "Apteka Centralna";
  h.room = "Chłodnia 2";
  h.computer = "STANOWISKO-7";
  h.firmware = "2.4.1";
  h.program = "ORVIK KALDO8 PC Logger 1.0.0-rc3";
  h.created = make_local(2026, 1, 16, 0, 5);
  return h;
}

}  // namespace kaldo::testing
