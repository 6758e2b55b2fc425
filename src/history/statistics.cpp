#include "history/statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/utf8_text.h"
#include "i18n/i18n.h"
#include "model/outage.h"
#include "model/point_kind.h"
#include "model/temperature_text.h"
#include "storage/csv_row_writer.h"
#include "storage/day_columns.h"

namespace kaldo {

std::size_t status_column(ProbeStatus status) {
  const auto it = std::find(STATUS_COLUMNS.begin(), STATUS_COLUMNS.end(), status);
  return static_cast<std::size_t>(it - STATUS_COLUMNS.begin());  // past the five: other
}

double ProbeStatistics::seconds_in(ProbeStatus status) const {
  return seconds[status_column(status)];
}

double RangeStatistics::no_data_seconds() const {
  return std::max(0.0, period_seconds - covered_seconds);
}

double RangeStatistics::chart_gap_seconds() const { return outage_gap_seconds(longest_usual_step); }

RangeStatistics compute_statistics(std::span<const Sample> samples, LocalTime period_start,
                                   LocalTime period_end) {
  RangeStatistics stats;
  stats.period_start = period_start;
  stats.period_end = std::max(period_start, period_end);
  const double end_value = to_epoch_seconds(stats.period_end);
  stats.period_seconds = std::max(0.0, end_value - to_epoch_seconds(period_start));
  stats.rows = static_cast<int>(samples.size());

  const RowSpans spans = row_spans(samples, to_epoch_seconds(period_start), end_value);
  stats.longest_usual_step = spans.longest_usual_step;
  stats.rows_back = spans.rows_back;

  std::array<double, MAX_PROBES> sums{};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    const double held = spans.to[i] - spans.from[i];
    stats.covered_seconds += held;

    for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
      ProbeStatistics& probe = stats.probes[p];
      probe.seconds[status_column(s.status_at(p))] += held;
      if (point_kind(s, p) != PointKind::point) continue;
      const double v = *s.temperature_at(p);
      probe.min = probe.min ? std::min(*probe.min, v) : v;
      probe.max = probe.max ? std::max(*probe.max, v) : v;
      sums[p] += v;
      ++probe.readings;
    }
  }
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    ProbeStatistics& probe = stats.probes[p];
    if (probe.readings > 0) probe.mean = sums[p] / probe.readings;
  }
  return stats;
}

std::string statistics_csv(const RangeStatistics& stats, std::string_view language,
                           const std::vector<AlarmSetting>& probes) {
  const auto t = [&](std::string_view key) { return tr(language, key); };
  std::vector<std::string> header{t("history_from"),    t("history_to"),  t("probe"),
                                  t("history_min"),     t("history_max"), t("history_mean"),
                                  t("history_readings")};
  for (const ProbeStatus status : STATUS_COLUMNS)
    header.push_back(t(status_catalogue_key(status)) + " [s]");
  header.push_back(t("history_other") + " [s]");
  header.push_back(t("history_no_data") + " [s]");

  const auto whole_seconds = [](double seconds) { return std::to_string(std::llround(seconds)); };
  std::string out(UTF8_BOM);
  const auto add_row = [&out](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i != 0) out += ';';
      append_csv_field(out, fields[i]);
    }
    out += '\n';
  };
  add_row(header);
  for (int p = 0; p < MAX_PROBES; ++p) {
    const ProbeStatistics& probe = stats.probes[static_cast<std::size_t>(p)];
    std::vector<std::string> row{format_date_time(stats.period_start),
                                 format_date_time(stats.period_end),
                                 probe_label(probes, p),
                                 temperature_file_text(probe.min),
                                 temperature_file_text(probe.max),
                                 temperature_file_text(probe.mean),
                                 std::to_string(probe.readings)};
    for (const double seconds : probe.seconds) row.push_back(whole_seconds(seconds));
    row.push_back(whole_seconds(stats.no_data_seconds()));
    add_row(row);
  }
  return out;
}

}  // namespace kaldo
