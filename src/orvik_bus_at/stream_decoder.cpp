#include "orvik_bus_at/stream_decoder.h"

#include <cstring>

#include "orvik_bus_at/cobs.h"
#include "orvik_bus_at/frame_detail.h"

namespace kaldo {

FrameStreamDecoder::FrameStreamDecoder(std::size_t max_encoded) : max_encoded_(max_encoded) {}

std::vector<Frame> FrameStreamDecoder::feed(std::span<const std::uint8_t> data) {
  std::vector<Frame> frames;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto* start = data.data() + pos;
    const void* zero = std::memchr(start, 0, data.size() - pos);
    const std::size_t run =
        zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - start)
             : data.size() - pos;
    collect(data.subspan(pos, run));
    pos += run;
    if (zero == nullptr) {
      break;  // the rest waits for the next chunk
    }
    end_frame(frames);
    ++pos;
  }
  return frames;
}

void FrameStreamDecoder::reset() {
  buffer_.clear();
  bad_frames_ = 0;
}

// Appends a run of non-zero bytes. A byte that finds the buffer full throws
// the frame away and is dropped with it; collection starts again after it.
void FrameStreamDecoder::collect(std::span<const std::uint8_t> run) {
  while (!run.empty()) {
    const std::size_t room = max_encoded_ - buffer_.size();
    if (run.size() <= room) {
      buffer_.insert(buffer_.end(), run.begin(), run.end());
      return;
    }
    // The bytes that would have filled it are lost with the frame anyway.
    buffer_.clear();
    ++bad_frames_;
    run = run.subspan(room + 1);
  }
}

void FrameStreamDecoder::end_frame(std::vector<Frame>& frames) {
  if (buffer_.empty()) {
    return;  // leading or repeated delimiters are not frames
  }
  try {
    cobs_decode_into(buffer_, raw_);
    frames.push_back(detail::decode_raw_frame(raw_));
  } catch (const ProtocolError&) {
    ++bad_frames_;
  }
  buffer_.clear();
}

}  // namespace kaldo
