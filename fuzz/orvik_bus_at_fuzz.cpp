// Feeds arbitrary chunks to FrameStreamDecoder and every decoded frame to the
// payload parser, collect_fields, the lookups and decode. Beyond the
// sanitizers it checks the round trips that must hold for any input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orvik_bus_at/orvik_bus_at.h"

namespace {

using namespace kaldo;

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::uint16_t FIELD_IDS[] = {F_MODEL_NAME,
                                       F_MODEL_CODE,
                                       F_FW_MAJOR,
                                       F_FW_MINOR,
                                       F_FW_PATCH,
                                       F_HW_VERSION,
                                       F_PROTOCOL_MAJOR,
                                       F_PROTOCOL_MINOR,
                                       F_DEVICE_ROLE,
                                       F_CAPABILITY_BITS,
                                       F_MAX_PAYLOAD,
                                       F_NODE_ADDR,
                                       F_TEMP_COUNT,
                                       F_TEMP_VALUE,
                                       F_TEMP_VALID,
                                       F_TEMP_PRESENT,
                                       F_TEMP_ALARM_LOW,
                                       F_TEMP_ALARM_HIGH,
                                       F_TEMP_ALARM_LOW_ENABLED,
                                       F_TEMP_ALARM_HIGH_ENABLED};

// Everything the acquisition code may ask of a value.
void use_value(const BusValue& value) {
  (void)value.truth();
  (void)value.to_int64();
  const std::string text = value.to_text();
  if (const auto* s = value.if_text()) {
    // Decoded text is well-formed, so decoding it again changes nothing.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(s->data()),
                                              s->size());
    check(decode_utf8_lossy(bytes) == *s);
  }
  if (const auto number = value.as_integer()) {
    if (const auto i = number->to_int64()) check(BusInteger(*i) == *number);
    if (const auto u = number->to_uint64()) check(BusInteger(*u) == *number);
    (void)number->to_double();
  }
}

void use_frames(const std::vector<Frame>& frames) {
  for (const Frame& frame : frames) {
    check(frame.major == PROTOCOL_MAJOR);
    // Re-encoding gives the same frame (the minor is always written as 0).
    Frame copy = frame;
    copy.minor = PROTOCOL_MINOR;
    const Bytes wire = encode_frame(frame.message_type, frame.sequence, frame.dest_addr,
                                    frame.source_addr, frame.flags, frame.payload);
    check(decode_frame(std::span(wire).first(wire.size() - 1)) == copy);

    try {
      const auto entries = parse_field_entries(frame.payload);
      check(encode_field_entries(entries) == frame.payload);
      for (const auto& entry : entries) use_value(entry.decode());
    } catch (const ProtocolError&) {
    }
  }
  const FieldMap all = collect_fields(frames);
  const FieldMap state = collect_fields(frames, {MSG_STATE});
  check(state.size() <= all.size());
  for (const FieldMap* fields : {&all, &state}) {
    for (const std::uint16_t id : FIELD_IDS) {
      use_value(field_scalar(*fields, id));
      for (std::uint8_t probe = 0; probe < 8; ++probe) {
        use_value(field_indexed(*fields, id, probe, BusValue::of_integer(0)));
      }
    }
    for (const auto& [key, entry] : *fields) {
      check(key == entry.key());
      use_value(entry.decode());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // A small bound now and then reaches the over-long frame path quickly.
  const std::size_t max_encoded = in.ConsumeBool() ? FrameStreamDecoder::DEFAULT_MAX_ENCODED
                                                   : in.ConsumeIntegralInRange<std::size_t>(0, 64);
  // Wrapping chunks in valid frames gets random payloads past the CRC.
  const bool wrap = in.ConsumeBool();
  FrameStreamDecoder decoder(max_encoded);
  std::vector<Frame> frames;
  std::size_t bad = 0;
  while (in.remaining_bytes() > 0) {
    const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 700);
    Bytes chunk = in.ConsumeBytes<std::uint8_t>(length);
    if (wrap) {
      const auto flags = in.ConsumeIntegral<std::uint8_t>();
      chunk = encode_frame(MSG_STATE, 1, HOST_ADDR, CONTROLLER_ADDR, flags, chunk);
    }
    const auto split = in.ConsumeIntegralInRange<std::size_t>(0, chunk.size());
    for (const auto part : {std::span(chunk).first(split), std::span(chunk).subspan(split)}) {
      const auto got = decoder.feed(part);
      frames.insert(frames.end(), got.begin(), got.end());
      check(decoder.bad_frames() >= bad);
      bad = decoder.bad_frames();
    }
  }
  use_frames(frames);

  // COBS round trip of the raw input itself.
  const std::span<const std::uint8_t> input(data, size);
  check(cobs_decode(cobs_encode(input)) == Bytes(input.begin(), input.end()));
  return 0;
}
