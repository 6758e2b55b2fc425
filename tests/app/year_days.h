// A year of day files for the year page's tests and pictures, written as the
// storage writes them (but as whole files, unsynced: 365 days in a moment):
// rows every minute, each day of its kind.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/utf8_text.h"
#include "model/temperature_text.h"
#include "storage/daily_storage.h"
#include "storage/day_columns.h"

namespace kaldo::testing {

enum class YearDayKind { clean, alarm, gap, probe_missing, no_file, damaged };

// The kind of day d (0 = 1 January) of the year's pattern: a few alarms, a
// few outages, a probe unplugged for a while, a fortnight without files in
// summer and one damaged file.
inline YearDayKind year_day_kind(int d) {
  if (d >= 200 && d < 214) return YearDayKind::no_file;
  if (d == 150) return YearDayKind::damaged;
  if (d % 29 == 11 || d == 340 || d == 341) return YearDayKind::alarm;
  if (d % 23 == 5) return YearDayKind::gap;
  if (d % 37 == 20) return YearDayKind::probe_missing;
  return YearDayKind::clean;
}

inline void write_year_day(const std::filesystem::path& folder, LocalDate day, int d,
                           YearDayKind kind) {
  if (kind == YearDayKind::no_file) return;
  const auto path = folder / DailyStorage::day_file_name("KALDO8", day);
  if (kind == YearDayKind::damaged) {
    std::ofstream(path, std::ios::binary) << "\xff\xfe not a day file\n";
    return;
  }
  std::string out(UTF8_BOM);
  for (const auto& name : data_file_columns()) {
    if (out.size() > UTF8_BOM.size()) out += ';';
    out += name;
  }
  out += '\n';
  const std::string date = format_date(day);
  const double levels[] = {4.2, 5.1, -19.5, 3.8, 6.0, -21.0, 0.0, 12.5};
  for (int minute = 0; minute < 24 * 60; ++minute) {
    if (kind == YearDayKind::gap && minute >= 600 && minute < 700) continue;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:00", minute / 60, minute % 60);
    out += date;
    out += ';';
    out += time;
    out += ";KALDO8;COM3";
    for (int p = 0; p < 8; ++p) {
      const double season = 1.5 * std::sin((d - 100) / 58.0);
      double t = levels[p] + season + 0.6 * std::sin((minute + 37.0 * p) / 95.0);
      const bool alarm = kind == YearDayKind::alarm && p == 1 && minute >= 130 && minute < 170;
      if (alarm) t = 8.4;
      t = std::round(t * 100) / 100;
      if (p == 6) {
        out += ";;0;0;BRAK SONDY";  // not plugged in all year
      } else if (kind == YearDayKind::probe_missing && p == 3 && minute >= 300 && minute < 320) {
        out += ";;0;0;BRAK SONDY";
      } else {
        out += ';';
        out += temperature_file_text(t);
        out += alarm ? ";1;1;ALARM GÓRNY" : ";1;1;OK";
      }
    }
    out += '\n';
  }
  std::ofstream(path, std::ios::binary) << out;
}

// Every day of `year` from 1 January up to (not including) `until_day`.
inline void write_year(const std::filesystem::path& folder, int year, int until_day = 365) {
  std::filesystem::create_directories(folder);
  const std::chrono::local_days first{std::chrono::year{year} / 1 / 1};
  for (int d = 0; d < until_day; ++d)
    write_year_day(folder, LocalDate{first + std::chrono::days{d}}, d, year_day_kind(d));
}

}  // namespace kaldo::testing
