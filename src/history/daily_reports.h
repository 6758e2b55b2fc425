// Which finished days still want their daily report, and where it goes:
// "Raporty" inside the data folder, one PDF per day. A report that is there
// is done, so a restart writes none twice and a day missed while the program
// was off is found at the next start.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "common/local_time.h"

namespace kaldo {

inline constexpr const char* REPORTS_FOLDER = "Raporty";
// How far back a start looks for days without their report.
inline constexpr int DAILY_REPORT_LOOKBACK_DAYS = 31;

// <folder>/Raporty/<prefix>_RAPORT_<YYYY-MM-DD>.pdf
std::filesystem::path daily_report_path(const std::filesystem::path& folder,
                                        std::string_view prefix, LocalDate day);

// The days before `today` (at most `lookback` back) that have a data file in
// `folder` and no report yet, oldest first. Only reads; never fails.
std::vector<LocalDate> daily_reports_due(const std::filesystem::path& folder,
                                         std::string_view prefix, LocalDate today,
                                         int lookback = DAILY_REPORT_LOOKBACK_DAYS);

}  // namespace kaldo
