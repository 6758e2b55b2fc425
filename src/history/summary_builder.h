// Makes the summaries of day files that have none, in the background on a
// few threads, newest day first, while the program goes on. Progress can be
// read at any time from any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "history/summary_cache.h"

namespace kaldo {

class SummaryBuilder {
 public:
  struct Day {
    LocalDate date{};
    std::filesystem::path file;
  };
  struct Progress {
    int done = 0;  // days looked at: found kept, or made
    int made = 0;  // of those, made from their files
    int total = 0;
    bool finished() const { return done == total; }
  };

  // `threads` workers (at least one) over `days`, taken newest first.
  SummaryBuilder(SummaryCache cache, std::vector<Day> days, unsigned threads);
  // Stops the workers after the day each is on and waits for them.
  ~SummaryBuilder();
  SummaryBuilder(const SummaryBuilder&) = delete;
  SummaryBuilder& operator=(const SummaryBuilder&) = delete;

  Progress progress() const;
  // Waits until every day is done.
  void wait();
  // The summaries (without buckets) of the days done since the last call.
  std::vector<std::pair<LocalDate, DaySummary>> take_finished();

 private:
  void work(std::stop_token stop);

  SummaryCache cache_;
  std::vector<Day> days_;
  std::atomic<std::size_t> next_{0};
  std::atomic<int> done_{0};
  std::atomic<int> made_{0};
  std::mutex finished_mutex_;
  std::vector<std::pair<LocalDate, DaySummary>> finished_;
  std::vector<std::jthread> workers_;
};

// The threads a build should use on this machine: all cores but one, from
// one to four, so that logging and the window keep a core.
unsigned summary_threads();

}  // namespace kaldo
