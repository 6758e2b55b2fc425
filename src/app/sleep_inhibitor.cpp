#include "app/sleep_inhibitor.h"

namespace kaldo {

SleepInhibitor::SleepInhibitor(std::unique_ptr<SleepLock> lock) : lock_(std::move(lock)) {}

SleepInhibitor::~SleepInhibitor() {
  if (held_) lock_->release();
}

void SleepInhibitor::state_changed(const SessionState& state) {
  // The state comes after every change and every second: only a change of
  // the rule's answer reaches the system.
  // Held while an instrument is lost too: a computer that sleeps then never
  // finds it again.
  const bool wanted = state.logging && state.connection != Connection::demo;
  if (wanted == held_) return;
  held_ = wanted;
  if (wanted)
    lock_->hold();
  else
    lock_->release();
}

}  // namespace kaldo
