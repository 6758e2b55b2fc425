/*
 * Finds or makes day summaries on worker threads that start in the constructor. The workers share
 * one counter to claim days and one list, under a mutex, for results. A caller can poll progress,
 * wait for the end, or take what is ready.
 */
#include "history/summary_builder.h"

#include <algorithm>

namespace kaldo {

SummaryBuilder::SummaryBuilder(SummaryCache cache, std::vector<Day> days, unsigned threads)
    : cache_(std::move(cache)), days_(std::move(days)) {
  // Newest days come first, so their summaries tend to be ready earliest.
  std::stable_sort(days_.begin(), days_.end(),
                   [](const Day& a, const Day& b) { return a.date > b.date; });
  threads = std::clamp(threads, 1u, static_cast<unsigned>(std::max<std::size_t>(1, days_.size())));
  for (unsigned i = 0; i < threads; ++i)
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

SummaryBuilder::~SummaryBuilder() {
  // All workers are told to stop before any is joined; each still finishes the day it has begun.
  for (auto& w : workers_) w.request_stop();
  workers_.clear();  // joins
}

void SummaryBuilder::work(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // The atomic increment gives each index to one worker only.
    const std::size_t i = next_.fetch_add(1);
    if (i >= days_.size()) return;
    const Day& day = days_[i];
    std::optional<DaySummary> summary = cache_.find(day.file, false);
    if (!summary) {
      summary = std::move(cache_.make(day.file, day.date).summary);
      // Swapping with an empty vector releases the memory, which clear would keep.
      std::vector<BucketRow>().swap(summary->buckets);
      made_.fetch_add(1);
    }
    {
      const std::lock_guard lock(finished_mutex_);
      finished_.emplace_back(day.date, std::move(*summary));
    }
    // Counted after the result is stored, so progress never runs ahead of the list.
    done_.fetch_add(1);
  }
}

SummaryBuilder::Progress SummaryBuilder::progress() const {
  return {done_.load(), made_.load(), static_cast<int>(days_.size())};
}

void SummaryBuilder::wait() {
  for (auto& w : workers_) {
    if (w.joinable()) w.join();
  }
}

unsigned summary_threads() {
  // More threads than four gain little against the disk and hold a day's
  // rows each.
  const unsigned cores = std::thread::hardware_concurrency();
  // An unknown core count is reported as 0 and gives one thread; 8 cores give four.
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
}

}  // namespace kaldo

namespace kaldo {

std::vector<std::pair<LocalDate, DaySummary>> SummaryBuilder::take_finished() {
  const std::lock_guard lock(finished_mutex_);
  // Leaves the list empty, so a later call returns only days finished since.
  return std::exchange(finished_, {});
}

}  // namespace kaldo
