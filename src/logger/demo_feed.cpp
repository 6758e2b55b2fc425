#include "logger/demo_feed.h"

#include "logger/demo.h"

namespace kaldo {

const std::vector<Sample>& DemoFeed::restart(LocalTime now, double mono) {
  samples_ = make_demo_history(now);
  last_step_ = mono;
  return samples_;
}

bool DemoFeed::due(double mono) {
  if (mono - last_step_ < DEMO_STEP_SECONDS) return false;
  last_step_ = mono;
  return true;
}

DemoFeed::Step DemoFeed::append(LocalTime now) {
  Step step{demo_sample(now, demo_phase(now)), false};
  samples_.push_back(step.sample);
  if (samples_.size() > DEMO_SAMPLE_CAP) {
    samples_.erase(samples_.begin(), samples_.end() - static_cast<std::ptrdiff_t>(DEMO_SAMPLE_CAP));
    step.trimmed = true;
  }
  return step;
}

}  // namespace kaldo
