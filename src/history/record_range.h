// Any stretch of the record, from a minute to all of it: the figures of its
// whole days from their summaries (kept, or made now) and of the days it
// starts or ends inside from their rows, and what could not be read.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "history/history_range.h"
#include "history/range_summary.h"
#include "history/summary_cache.h"

namespace kaldo {

struct RecordRange {
  LocalTime from{};
  LocalTime to{};
  // One entry per day that has a data file, in order: a whole day's
  // summary, or the part of a day inside the range.
  std::vector<DaySummary> days;
  RangeFigures figures;
  // Days without a data file, damaged files, rows of another date...
  std::vector<HistoryNote> notes;
};

// The stretch [from, to) of the day files of `prefix` in `folder`.
RecordRange read_record_range(const SummaryCache& cache, const std::filesystem::path& folder,
                              std::string_view prefix, LocalTime from, LocalTime to);

// The notes a day's findings call for (history_range.h's kinds).
void note_findings(std::vector<HistoryNote>& notes, LocalDate day, const DayFileFindings& f);

}  // namespace kaldo
