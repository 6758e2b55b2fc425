/*
 * Puts the day's storage behind a folder lock and keeps the logging clock beside it. Storage calls
 * back through before_open, where the lock is taken or the opening is refused with FolderHeld.
 * Stopping or changing the folder closes the files and drops the lock; starting only resets the
 * clocks and leaves the lock to the next opening.
 */
#include "logger/recorder.h"

#include <cmath>
#include <utility>

namespace kaldo {

FolderHeld::FolderHeld(LockResult result, std::filesystem::path lock_file)
    : std::runtime_error(result.message.empty() ? "data folder held by another writer"
                                                : result.message),
      result_(std::move(result)),
      lock_file_(std::move(lock_file)) {}

Recorder::Recorder(std::filesystem::path data_dir, std::string prefix, double now)
    : storage_(std::move(data_dir), std::move(prefix)), started_at_(now) {
  // The callback keeps this object's address, so the Recorder has to stay where it was built.
  storage_.before_open = [this](const std::filesystem::path& folder) { hold_folder(folder); };
}

void Recorder::hold_folder(const std::filesystem::path& folder) {
  if (!lock_ || lock_->path().parent_path() != folder) lock_.emplace(folder);
  // A held lock is kept unless the check answers a plain no; after a no the same lock object tries
  // to acquire again.
  if (lock_->held() && lock_->check() != FolderLock::Check::no) return;
  LockResult result = lock_->acquire();
  if (!result.acquired()) throw FolderHeld(std::move(result), lock_->path());
  if (result.holder) taken_over_ = result.holder;
}

std::optional<LockHolder> Recorder::take_taken_over() { return std::exchange(taken_over_, {}); }

void Recorder::set_data_dir(std::filesystem::path folder) {
  release();
  storage_.data_dir = std::move(folder);
}

void Recorder::release() {
  // The files close before the lock goes, so no other writer can take the folder while they are
  // open.
  storage_.close();
  lock_.reset();
}

bool Recorder::start(double now) {
  if (logging_) return false;
  logging_ = true;
  started_at_ = now;
  elapsed_when_stopped_ = 0.0;
  last_saved_.reset();
  return true;
}

bool Recorder::stop(double now) {
  if (!logging_) return false;
  // Read before started_at_ is cleared: started at 100 and stopped at 160, the clock holds 60.
  if (started_at_) elapsed_when_stopped_ = now - *started_at_;
  started_at_.reset();
  logging_ = false;
  // Stopped, the folder is free for another writer.
  release();
  last_saved_.reset();
  return true;
}

double Recorder::elapsed(double now) const {
  if (!logging_) return elapsed_when_stopped_;
  return started_at_ ? now - *started_at_ : 0.0;
}

long long Recorder::seconds_to_next_save(double now, int interval_seconds) const {
  if (!last_saved_) return 0;
  // Half-way values go to the even neighbour.
  const double r = std::nearbyint(interval_seconds - (now - *last_saved_));
  // With an interval of 5 and 2.5 seconds gone, 2.5 rounds to 2; an overdue save gives 0.
  return r > 0 ? static_cast<long long>(r) : 0;
}

bool Recorder::ensure_date(LocalTime now) { return storage_.ensure_date(now); }

bool Recorder::write_sample(const Sample& sample, double now) {
  const bool rolled = storage_.write_sample(sample);
  // Reset before counting, so the row that opened the files counts as 1. A write that throws moves
  // neither count nor countdown.
  if (rolled) rows_ = 0;
  ++rows_;
  last_saved_ = now;
  return rolled;
}

void Recorder::write_alarm(LocalTime when, int probe, std::string_view kind,
                           std::optional<double> temperature, std::optional<double> threshold,
                           std::string_view description) {
  storage_.write_alarm_event(when, probe, std::string(kind), temperature, threshold,
                             std::string(description));
}

void Recorder::close() {
  storage_.close();
  last_saved_.reset();
}

bool Recorder::take_reopened() { return std::exchange(storage_.reopened, false); }

std::filesystem::path Recorder::today_path(LocalTime now) const {
  return storage_.data_dir / DailyStorage::day_file_name(storage_.prefix, local_date(now));
}

void Recorder::copy_open_data(const std::filesystem::path& destination) {
  storage_.copy_current_data(destination);
}

}  // namespace kaldo
