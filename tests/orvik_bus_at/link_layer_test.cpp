#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "hex.h"
#include "orvik_bus_at/cobs.h"
#include "orvik_bus_at/crc16.h"
#include "orvik_bus_at/frame.h"

namespace kaldo {
namespace {

using test::bytes_of;
using test::concat;
using test::error_of;
using test::hex;

// Straight from the definition, to check the table-driven routine against.
std::uint16_t crc_bitwise(const Bytes& data) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t b : data) {
    crc ^= static_cast<std::uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

Bytes random_bytes(std::mt19937& rng, std::size_t n, int zero_percent) {
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  Bytes out(n);
  for (auto& b : out) b = percent(rng) < zero_percent ? 0 : static_cast<std::uint8_t>(byte(rng));
  return out;
}

TEST(Crc16, CheckValues) {
  EXPECT_EQ(crc16_ccitt_false(bytes_of("123456789")), 0x29B1);
  EXPECT_EQ(crc16_ccitt_false({}), 0xFFFF);
  EXPECT_EQ(crc16_ccitt_false(hex("01 00 01 00 01 FE 01 00 00")), 0xEB46);
  EXPECT_EQ(crc16_ccitt_false(hex("01 00 06 00 01 FE 01 00 00")), 0xF202);
  EXPECT_EQ(crc16_ccitt_false(hex("01 00 01 00 00 FE 01 00 00")), 0x4117);
}

TEST(Crc16, TableMatchesBitwiseDefinition) {
  std::mt19937 rng(1234);
  for (std::size_t n = 0; n < 300; ++n) {
    const Bytes data = random_bytes(rng, n, 10);
    ASSERT_EQ(crc16_ccitt_false(data), crc_bitwise(data)) << "length " << n;
  }
}

struct CobsCase {
  const char* name;
  Bytes plain;
  Bytes encoded;
};

std::vector<CobsCase> cobs_cases() {
  const Bytes run254(254, 0x5A);
  return {
      {"empty", {}, hex("01")},
      {"one zero", hex("00"), hex("01 01")},
      {"two zeros", hex("00 00"), hex("01 01 01")},
      {"zero inside", hex("11 22 00 33"), hex("03 11 22 02 33")},
      {"zero at end", hex("11 00"), hex("02 11 01")},
      {"254 non-zero", run254, concat({hex("FF"), run254, hex("01")})},
      {"254 non-zero then zero", concat({run254, hex("00")}),
       concat({hex("FF"), run254, hex("01 01")})},
      {"255 non-zero", Bytes(255, 0x07), concat({hex("FF"), Bytes(254, 0x07), hex("02 07")})},
  };
}

TEST(Cobs, EncodesAndDecodesKnownCases) {
  for (const auto& c : cobs_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cobs_encode(c.plain), c.encoded);
    EXPECT_EQ(cobs_decode(c.encoded), c.plain);
  }
  EXPECT_EQ(cobs_encode(Bytes(254, 1)).size(), 256u);
  EXPECT_EQ(cobs_encode(concat({Bytes(254, 1), hex("00")})).size(), 257u);
}

TEST(Cobs, FullGroupWithoutFinalCodeDecodesToTheSameBytes) {
  const Bytes run254(254, 0xA5);
  EXPECT_EQ(cobs_decode(concat({hex("FF"), run254})), run254);
}

TEST(Cobs, ZeroInsideGroupDataIsCopied) {
  // Only code positions are checked; a stream never delivers such a zero.
  EXPECT_EQ(cobs_decode(hex("03 00 11")), hex("00 11"));
}

TEST(Cobs, DecodeErrors) {
  const struct {
    Bytes encoded;
    const char* message;
  } cases[] = {
      {{}, "Pusta ramka COBS"},
      {hex("00"), "Zero wewnątrz ramki COBS"},
      {hex("02 11 00"), "Zero wewnątrz ramki COBS"},
      {hex("03 11"), "Niepoprawna długość COBS"},
      {hex("FF"), "Niepoprawna długość COBS"},
      {hex("02 11 05 22"), "Niepoprawna długość COBS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { cobs_decode(c.encoded); }), c.message);
  }
}

TEST(Cobs, RandomRoundTrip) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> length(0, 1200);
    for (int i = 0; i < 300; ++i) {
      // Mostly zero-free data too, so long full groups occur.
      const Bytes plain = random_bytes(rng, length(rng), i % 3 == 0 ? 0 : i % 50);
      const Bytes encoded = cobs_encode(plain);
      ASSERT_EQ(std::count(encoded.begin(), encoded.end(), 0), 0);
      ASSERT_LE(encoded.size(), plain.size() + plain.size() / 254 + 1);
      ASSERT_EQ(cobs_decode(encoded), plain) << "seed " << seed << " case " << i;
    }
  }
}

TEST(Frame, RequestsComeOutToTheByte) {
  EXPECT_EQ(hello_request(1), hex("02 01 02 01 04 01 FE 01 01 03 46 EB 00"));
  EXPECT_EQ(get_all_request(1), hex("02 01 02 06 04 01 FE 01 01 03 02 F2 00"));
  EXPECT_EQ(hello_request(0), hex("02 01 02 01 01 03 FE 01 01 03 17 41 00"));
  for (int seq = 0; seq < 256; ++seq) {
    for (const Bytes& wire : {hello_request(seq), get_all_request(seq)}) {
      ASSERT_EQ(wire.size(), 13u) << "sequence " << seq;
      ASSERT_EQ(wire.back(), 0);
      ASSERT_EQ(decode_frame(std::span(wire).first(12)).sequence, seq);
    }
  }
}

TEST(Frame, DecodesHello) {
  const Frame f = decode_frame(hex("02 01 02 01 04 01 FE 01 01 03 46 EB"));
  EXPECT_EQ(f.major, 1);
  EXPECT_EQ(f.minor, 0);
  EXPECT_EQ(f.message_type, MSG_HELLO);
  EXPECT_EQ(f.flags, 0);
  EXPECT_EQ(f.sequence, 1);
  EXPECT_EQ(f.source_addr, HOST_ADDR);
  EXPECT_EQ(f.dest_addr, CONTROLLER_ADDR);
  EXPECT_TRUE(f.payload.empty());
  EXPECT_FALSE(f.more());
  EXPECT_FALSE(f.response());
}

TEST(Frame, RoundTripKeepsEveryField) {
  const Bytes payload = hex("00 10 00 FF FF 05 02 66 08 00");
  const Bytes wire =
      encode_frame(MSG_STATE, 200, BROADCAST_ADDR, 7, FLAG_MORE | FLAG_RESPONSE, payload);
  const Frame f = decode_frame(std::span(wire).first(wire.size() - 1));
  EXPECT_EQ(f,
            (Frame{1, 0, MSG_STATE, FLAG_MORE | FLAG_RESPONSE, 200, 7, BROADCAST_ADDR, payload}));
  EXPECT_TRUE(f.more());
  EXPECT_TRUE(f.response());
}

TEST(Frame, ArgumentsKeepTheirLowByte) {
  EXPECT_EQ(encode_frame(MSG_HELLO, 257), hello_request(1));
  EXPECT_EQ(encode_frame(MSG_HELLO + 256, 1, CONTROLLER_ADDR + 512, HOST_ADDR + 256),
            hello_request(1));
}

TEST(Frame, PayloadLimit) {
  const Bytes largest(65535, 0x33);
  const Bytes wire = encode_frame(MSG_STATE, 1, HOST_ADDR, CONTROLLER_ADDR, 0, largest);
  EXPECT_EQ(decode_frame(std::span(wire).first(wire.size() - 1)).payload, largest);
  EXPECT_EQ(
      error_of([] { encode_frame(MSG_STATE, 1, HOST_ADDR, CONTROLLER_ADDR, 0, Bytes(65536)); }),
      "Payload za długi");
}

// A raw frame (header, payload, CRC as given) stuffed for decode_frame.
Bytes stuffed(const Bytes& raw) { return cobs_encode(raw); }

Bytes with_crc(Bytes raw) {
  const std::uint16_t crc = crc16_ccitt_false(raw);
  raw.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  raw.push_back(static_cast<std::uint8_t>(crc >> 8));
  return raw;
}

TEST(Frame, DecodeErrorsInOrder) {
  const struct {
    const char* name;
    Bytes encoded;
    const char* message;
  } cases[] = {
      {"COBS first", {}, "Pusta ramka COBS"},
      {"empty raw frame", hex("01"), "Ramka za krótka"},
      {"ten bytes", stuffed(hex("01 00 01 00 01 FE 01 00 00 46")), "Ramka za krótka"},
      {"length says 1", stuffed(hex("01 00 01 00 01 FE 01 01 00 46 EB")),
       "Zła długość ramki: 11 != 12"},
      {"surplus byte", stuffed(hex("01 00 01 00 01 FE 01 00 00 AA 46 EB")),
       "Zła długość ramki: 12 != 11"},
      {"CRC byte changed", stuffed(hex("01 00 01 00 01 FE 01 00 00 47 EB")), "Błędny CRC16"},
      {"major 2, CRC to match", stuffed(with_crc(hex("02 00 01 00 01 FE 01 00 00"))),
       "Nieobsługiwana wersja protokołu 2.0"},
      {"major 2, old CRC", stuffed(hex("02 00 01 00 01 FE 01 00 00 46 EB")), "Błędny CRC16"},
      {"major 0, minor 9", stuffed(with_crc(hex("00 09 09 00 01 FE 01 00 00"))),
       "Nieobsługiwana wersja protokołu 0.9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { decode_frame(c.encoded); }), c.message) << c.name;
  }
}

TEST(Frame, AnyMinorVersionIsAccepted) {
  const Frame f = decode_frame(stuffed(with_crc(hex("01 07 09 10 05 01 FE 01 00 2A"))));
  EXPECT_EQ(f.minor, 7);
  EXPECT_EQ(f.payload, hex("2A"));
  EXPECT_TRUE(f.more());
}

}  // namespace
}  // namespace kaldo
