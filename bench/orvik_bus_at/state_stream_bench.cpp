// Decoding a stream of 8-probe STATE answers as the serial line delivers it:
// in chunks of random size up to the 512-byte read.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "orvik_bus_at/orvik_bus_at.h"

namespace {

using namespace kaldo;

struct Stream {
  std::vector<Bytes> chunks;
  std::size_t bytes = 0;
  std::size_t answers = 0;
};

Bytes state_answer(int sequence, std::mt19937& rng) {
  std::uniform_int_distribution<int> temp(-4000, 12000);
  std::vector<FieldValue> entries{u8_entry({F_TEMP_COUNT}, 8)};
  for (std::uint8_t probe = 0; probe < 8; ++probe) {
    entries.push_back(s16_entry({F_TEMP_VALUE, probe}, static_cast<std::int16_t>(temp(rng))));
    entries.push_back(bool_entry({F_TEMP_VALID, probe}, true));
    entries.push_back(bool_entry({F_TEMP_PRESENT, probe}, true));
  }
  return encode_frame(MSG_STATE, sequence, HOST_ADDR, CONTROLLER_ADDR, FLAG_RESPONSE,
                      encode_field_entries(entries));
}

const Stream& state_stream() {
  static const Stream stream = [] {
    std::mt19937 rng(2024);
    Bytes all;
    Stream s;
    for (int i = 0; i < 2000; ++i) {
      const Bytes answer = state_answer(i, rng);
      all.insert(all.end(), answer.begin(), answer.end());
      ++s.answers;
    }
    std::uniform_int_distribution<std::size_t> size(1, 512);
    for (std::size_t pos = 0; pos < all.size();) {
      const std::size_t n = std::min(size(rng), all.size() - pos);
      s.chunks.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(pos),
                            all.begin() + static_cast<std::ptrdiff_t>(pos + n));
      pos += n;
    }
    s.bytes = all.size();
    return s;
  }();
  return stream;
}

// Frames only.
void BM_FeedStateStream(benchmark::State& state) {
  const Stream& stream = state_stream();
  for (auto _ : state) {
    FrameStreamDecoder decoder;
    std::size_t frames = 0;
    for (const Bytes& chunk : stream.chunks) frames += decoder.feed(chunk).size();
    if (frames != stream.answers) state.SkipWithError("frames lost");
    benchmark::DoNotOptimize(frames);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes));
}
BENCHMARK(BM_FeedStateStream);

// What a poll does with each answer: frames, field map, per-probe lookups.
void BM_FeedAndReadProbes(benchmark::State& state) {
  const Stream& stream = state_stream();
  for (auto _ : state) {
    FrameStreamDecoder decoder;
    std::int64_t sum = 0;
    for (const Bytes& chunk : stream.chunks) {
      for (const Frame& frame : decoder.feed(chunk)) {
        const FieldMap fields = collect_fields(std::span(&frame, 1), {MSG_STATE});
        const auto count = field_scalar(fields, F_TEMP_COUNT).to_int64().value_or(0);
        for (std::uint8_t i = 0; i < count; ++i) {
          sum += field_indexed(fields, F_TEMP_VALUE, i).to_int64().value_or(0);
          sum += field_indexed(fields, F_TEMP_VALID, i).truth();
          sum += field_indexed(fields, F_TEMP_PRESENT, i).truth();
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes));
}
BENCHMARK(BM_FeedAndReadProbes);

}  // namespace
