/*
 * Builds the origin that samples share, and reads and compares samples through it.
 */
#include "model/sample.h"

namespace kaldo {

std::shared_ptr<const SampleOrigin> make_origin(std::string model, std::string port) {
  auto origin = std::make_shared<SampleOrigin>();
  origin->model = std::move(model);
  origin->port = std::move(port);
  return origin;
}

std::string_view Sample::status_text(std::size_t i) const {
  const ProbeStatus s = status_at(i);
  // The table has no text for other, so it comes from the origin. The index is in range: status_at
  // gives none past the array.
  if (s == ProbeStatus::other) return origin ? std::string_view(origin->other_status[i]) : "";
  return status_file_text(s);
}

bool operator==(const Sample& a, const Sample& b) {
  if (a.timestamp != b.timestamp || !(a.readings == b.readings) || a.status != b.status ||
      a.model() != b.model() || a.port() != b.port())
    return false;
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    // Statuses already match; this tells two differing foreign texts apart.
    if (a.status_text(i) != b.status_text(i)) return false;
  }
  return true;
}

}  // namespace kaldo
