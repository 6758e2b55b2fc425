// Cuts frames out of the received byte stream at their 0x00 delimiters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "orvik_bus_at/frame.h"

namespace kaldo {

// Keeps the bytes of the frame being received between calls, so a frame may
// arrive split over any number of chunks. Memory is bounded by max_encoded:
// a line that never sends a delimiter cannot make it grow. One instance is
// used by one thread.
class FrameStreamDecoder {
 public:
  static constexpr std::size_t DEFAULT_MAX_ENCODED = 2048;

  explicit FrameStreamDecoder(std::size_t max_encoded = DEFAULT_MAX_ENCODED);

  // The frames that this chunk completes, in the order of their delimiters.
  // A frame that fails to decode, or outgrows max_encoded, is counted in
  // bad_frames and skipped; bad input never throws.
  std::vector<Frame> feed(std::span<const std::uint8_t> data);

  // Drops any partial frame and sets bad_frames back to 0.
  void reset();

  std::size_t bad_frames() const noexcept { return bad_frames_; }
  std::size_t max_encoded() const noexcept { return max_encoded_; }

 private:
  void collect(std::span<const std::uint8_t> run);
  void end_frame(std::vector<Frame>& frames);

  std::size_t max_encoded_;
  std::size_t bad_frames_ = 0;
  Bytes buffer_;  // encoded bytes of the frame being received
  Bytes raw_;     // reused for unstuffing
};

}  // namespace kaldo
