#include "history/daily_reports.h"

#include <string>
#include <system_error>

#include "history/day_list.h"

namespace kaldo {

std::filesystem::path daily_report_path(const std::filesystem::path& folder,
                                        std::string_view prefix, LocalDate day) {
  return folder / REPORTS_FOLDER / (std::string(prefix) + "_RAPORT_" + format_date(day) + ".pdf");
}

std::vector<LocalDate> daily_reports_due(const std::filesystem::path& folder,
                                         std::string_view prefix, LocalDate today, int lookback) {
  using std::chrono::local_days;
  const LocalDate oldest{local_days{today} - std::chrono::days{lookback}};
  std::vector<LocalDate> due;
  for (const LocalDate day : days_with_data(folder, prefix).days) {
    if (day >= today || day < oldest) continue;
    std::error_code ec;
    if (!std::filesystem::exists(daily_report_path(folder, prefix, day), ec)) due.push_back(day);
  }
  return due;
}

}  // namespace kaldo
