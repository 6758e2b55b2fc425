#include "orvik_bus_at/stream_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "hex.h"
#include "orvik_bus_at/frame.h"

namespace kaldo {
namespace {

using test::concat;
using test::hex;

Bytes state_frame(int sequence, int dest, const Bytes& payload, int flags = FLAG_RESPONSE) {
  return encode_frame(MSG_STATE, sequence, dest, CONTROLLER_ADDR, flags, payload);
}

std::vector<Frame> feed_all(FrameStreamDecoder& decoder, const std::vector<Bytes>& chunks) {
  std::vector<Frame> frames;
  for (const auto& chunk : chunks) {
    auto got = decoder.feed(chunk);
    frames.insert(frames.end(), got.begin(), got.end());
  }
  return frames;
}

class StreamDecoderTest : public ::testing::Test {
 protected:
  const Bytes a = state_frame(5, HOST_ADDR, hex("01 00 FF FF FF 02 01 07"), FLAG_MORE);
  const Bytes b = state_frame(5, HOST_ADDR, hex("11 00 FF FF FF 02 01 08"));
  FrameStreamDecoder decoder;
};

TEST_F(StreamDecoderTest, TwoFramesInOneChunkComeBackInOrder) {
  const auto frames = decoder.feed(concat({a, b}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].more());
  EXPECT_EQ(frames[1].payload, hex("11 00 FF FF FF 02 01 08"));
  EXPECT_EQ(decoder.bad_frames(), 0u);
}

TEST_F(StreamDecoderTest, SplitFrameComesFromTheCallWithItsDelimiter) {
  const std::span<const std::uint8_t> wire(a);
  EXPECT_TRUE(decoder.feed(wire.first(3)).empty());
  EXPECT_TRUE(decoder.feed(wire.subspan(3, 5)).empty());
  EXPECT_EQ(decoder.feed(wire.subspan(8)).size(), 1u);
}

TEST_F(StreamDecoderTest, EverySplitPointGivesTheSameFrames) {
  const Bytes stream = concat({a, b});
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameStreamDecoder d;
    const std::span<const std::uint8_t> s(stream);
    const auto frames =
        feed_all(d, {Bytes(s.begin(), s.begin() + cut), Bytes(s.begin() + cut, s.end())});
    ASSERT_EQ(frames.size(), 2u) << "cut at " << cut;
    ASSERT_EQ(d.bad_frames(), 0u);
  }
}

TEST_F(StreamDecoderTest, RepeatedDelimitersAreNotFrames) {
  EXPECT_TRUE(decoder.feed(hex("00 00 00")).empty());
  const auto frames = decoder.feed(concat({hex("00"), a, hex("00 00"), b, hex("00")}));
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(decoder.bad_frames(), 0u);
}

TEST_F(StreamDecoderTest, DamagedFrameBetweenGoodOnesIsCounted) {
  Bytes damaged = b;
  damaged[6] ^= 0x40;
  const auto frames = decoder.feed(concat({a, damaged, b}));
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(decoder.bad_frames(), 1u);
}

TEST_F(StreamDecoderTest, FramesForOthersAreReturnedToo) {
  // Filtering by address and sequence is the caller's business.
  const auto frames = decoder.feed(concat({state_frame(9, 1, {}), state_frame(4, HOST_ADDR, {})}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].dest_addr, 1);
  EXPECT_EQ(frames[1].sequence, 4);
}

TEST_F(StreamDecoderTest, NoiseBetweenFramesIsSkipped) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<std::size_t> length(1, 40);
  Bytes stream;
  for (int i = 0; i < 20; ++i) {
    for (std::size_t n = length(rng); n > 0; --n)
      stream.push_back(static_cast<std::uint8_t>(byte(rng)));
    stream.push_back(0);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  std::vector<Bytes> chunks;
  std::uniform_int_distribution<std::size_t> chunk(1, 64);
  for (std::size_t pos = 0; pos < stream.size();) {
    const std::size_t n = std::min(chunk(rng), stream.size() - pos);
    chunks.emplace_back(stream.begin() + pos, stream.begin() + pos + n);
    pos += n;
  }
  EXPECT_EQ(feed_all(decoder, chunks).size(), 20u);
  EXPECT_EQ(decoder.bad_frames(), 20u);
}

TEST_F(StreamDecoderTest, ResetDropsPartialFrameAndCount) {
  decoder.feed(hex("05 05 00"));
  decoder.feed(std::span(a).first(6));
  EXPECT_EQ(decoder.bad_frames(), 1u);
  decoder.reset();
  EXPECT_EQ(decoder.bad_frames(), 0u);
  EXPECT_EQ(decoder.feed(b).size(), 1u);
  EXPECT_EQ(decoder.bad_frames(), 0u);
}

// A frame whose encoding is exactly `encoded` bytes: a payload of zeros keeps
// every COBS group short, so the encoding is one byte longer than the frame.
Bytes frame_of_encoded_size(std::size_t encoded) {
  return state_frame(1, HOST_ADDR, Bytes(encoded - 12, 0));
}

TEST(StreamDecoderBound, LongestFrameAndOverflow) {
  const struct {
    std::size_t encoded;
    std::size_t frames;
    std::size_t bad;
  } cases[] = {
      {2048, 1, 0},  // fits exactly
      {2049, 0, 1},  // dropped at its 2049th byte, which goes with it
      {2050, 0, 2},  // the last byte alone then fails to decode
  };
  for (const auto& c : cases) {
    const Bytes wire = frame_of_encoded_size(c.encoded);
    ASSERT_EQ(wire.size(), c.encoded + 1);
    FrameStreamDecoder d;
    EXPECT_EQ(d.feed(wire).size(), c.frames) << c.encoded;
    EXPECT_EQ(d.bad_frames(), c.bad) << c.encoded;
    // Decoding goes on normally after an over-long frame.
    EXPECT_EQ(d.feed(hello_request(3)).size(), 1u);
  }
}

TEST(StreamDecoderBound, SilentLineStaysBounded) {
  FrameStreamDecoder d(16);
  const Bytes noise(16 * 10 + 5, 0x55);
  EXPECT_TRUE(d.feed(noise).empty());
  // Each group of 16 buffered bytes is dropped by the 17th byte, 9 times.
  EXPECT_EQ(d.bad_frames(), 9u);
  EXPECT_TRUE(d.feed(hex("00")).empty());
  EXPECT_EQ(d.bad_frames(), 10u);
}

}  // namespace
}  // namespace kaldo
