#include "sim/instrument.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "common/decimal_text.h"

namespace kaldo::sim {

namespace {

// The node address decoys are sent to.
constexpr std::uint8_t OTHER_NODE = 7;
// A temperature no real probe reads, so a decoy that slips through shows.
constexpr std::int16_t DECOY_CENTI = -9999;

FieldAddress scalar(std::uint16_t id) { return {id}; }
FieldAddress probe(std::uint16_t id, int i) { return {id, static_cast<std::uint8_t>(i)}; }

// Wire frames of one answer with the entries spread evenly over `count`
// frames; every frame but the last carries MORE.
std::vector<Bytes> frames_of(std::uint8_t type, std::uint8_t seq, std::uint8_t dest,
                             const std::vector<FieldValue>& entries, int count) {
  count = std::max(1, count);
  std::vector<Bytes> frames;
  const std::size_t n = entries.size();
  for (int k = 0; k < count; ++k) {
    const std::size_t from = n * static_cast<std::size_t>(k) / static_cast<std::size_t>(count);
    const std::size_t to = n * static_cast<std::size_t>(k + 1) / static_cast<std::size_t>(count);
    const Bytes payload = encode_field_entries(std::span(entries).subspan(from, to - from));
    const int flags = FLAG_RESPONSE | (k + 1 < count ? FLAG_MORE : 0);
    frames.push_back(encode_frame(type, seq, dest, CONTROLLER_ADDR, flags, payload));
  }
  return frames;
}

// The same frame with one CRC bit flipped.
Bytes damage_crc(const Bytes& wire) {
  Bytes raw = cobs_decode(std::span(wire).first(wire.size() - 1));
  raw.back() ^= 0x01;
  Bytes damaged = cobs_encode(raw);
  damaged.push_back(0x00);
  return damaged;
}

std::vector<Bytes> frames_for(const InstrumentState& state, std::uint8_t request_type,
                              std::uint8_t seq, std::uint8_t dest) {
  std::vector<Bytes> frames;
  if (request_type == MSG_HELLO) {
    frames = frames_of(MSG_DEVICE_INFO, seq, dest,
                       state.device_info_entries.value_or(device_info_entries(state)), 1);
    if (state.send_capabilities) {
      auto caps = frames_of(MSG_CAPABILITIES, seq, dest,
                            state.capabilities_entries.value_or(capabilities_entries(state)), 1);
      frames.insert(frames.end(), caps.begin(), caps.end());
    }
  } else if (request_type == MSG_GET_ALL) {
    frames = frames_of(MSG_STATE, seq, dest, state.state_entries.value_or(state_entries(state)),
                       state.state_frames);
    if (state.faults.cut) frames.pop_back();
  }
  if (state.faults.bad_crc) {
    for (Bytes& frame : frames) frame = damage_crc(frame);
  }
  return frames;
}

InstrumentState decoy_state() {
  InstrumentState decoy;
  decoy.model = "DECOY";
  decoy.temp_count = 3;
  for (SimProbe& p : decoy.probes) p = {DECOY_CENTI, true, true};
  decoy.state_frames = 1;
  return decoy;
}

Bytes garbage_bytes(int count, std::uint8_t seed) {
  std::minstd_rand random(seed + 1u);
  Bytes junk(static_cast<std::size_t>(count));
  for (std::uint8_t& b : junk) b = static_cast<std::uint8_t>(random() & 0xFF);
  junk.push_back(0x00);  // so the answer starts on a fresh frame
  return junk;
}

// ---- command language ----

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

struct Invalid {
  std::string message;
};

int int_arg(std::string_view word, int min, int max) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value < min || value > max) {
    throw Invalid{"expected a whole number from " + std::to_string(min) + " to " +
                  std::to_string(max) + ", got '" + std::string(word) + "'"};
  }
  return value;
}

bool switch_arg(std::string_view word) {
  if (word == "on" || word == "1") return true;
  if (word == "off" || word == "0") return false;
  throw Invalid{"expected on or off, got '" + std::string(word) + "'"};
}

// "3" -> {2}; "all" -> 0..7.
std::vector<int> probes_arg(std::string_view word) {
  if (word == "all") return {0, 1, 2, 3, 4, 5, 6, 7};
  return {int_arg(word, 1, PROBES) - 1};
}

std::optional<std::int16_t> temperature_arg(std::string_view word) {
  if (word == "none") return std::nullopt;
  const auto celsius = parse_decimal(word);
  const double centi = celsius ? std::round(*celsius * 100.0) : 0.0;
  if (!celsius || !(centi >= -32768.0) || !(centi <= 32767.0)) {
    throw Invalid{"expected degrees Celsius from -327.68 to 327.67 or none, got '" +
                  std::string(word) + "'"};
  }
  return static_cast<std::int16_t>(centi);
}

// "1.4.0" into parts.
std::vector<int> version_arg(std::string_view word, std::size_t parts) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = word.find('.', start);
    numbers.push_back(int_arg(word.substr(start, dot - start), 0, 255));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (numbers.size() != parts) {
    throw Invalid{"expected " + std::to_string(parts) + " numbers joined by dots"};
  }
  return numbers;
}

void need(const std::vector<std::string_view>& words, std::size_t min, std::size_t max) {
  if (words.size() - 1 < min || words.size() - 1 > max) throw Invalid{"wrong number of arguments"};
}

std::string on_off(bool value) { return value ? "on" : "off"; }

std::string celsius_text(const std::optional<std::int16_t>& centi) {
  if (!centi) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", *centi / 100.0);
  return text;
}

}  // namespace

std::vector<FieldValue> device_info_entries(const InstrumentState& s) {
  std::vector<FieldValue> entries{
      text_entry(scalar(F_MODEL_NAME), s.model),
      text_entry(scalar(F_MODEL_CODE), s.model_code),
      u8_entry(scalar(F_FW_MAJOR), static_cast<std::uint8_t>(s.fw_major)),
      u8_entry(scalar(F_FW_MINOR), static_cast<std::uint8_t>(s.fw_minor)),
      u8_entry(scalar(F_FW_PATCH), static_cast<std::uint8_t>(s.fw_patch)),
  };
  if (!s.hardware.empty()) entries.push_back(text_entry(scalar(F_HW_VERSION), s.hardware));
  entries.push_back(
      u8_entry(scalar(F_PROTOCOL_MAJOR), static_cast<std::uint8_t>(s.protocol_major)));
  entries.push_back(
      u8_entry(scalar(F_PROTOCOL_MINOR), static_cast<std::uint8_t>(s.protocol_minor)));
  entries.push_back(enum8_entry(scalar(F_DEVICE_ROLE), static_cast<std::uint8_t>(s.role)));
  entries.push_back(u8_entry(scalar(F_TEMP_COUNT), static_cast<std::uint8_t>(s.temp_count)));
  entries.push_back(u8_entry(scalar(F_NODE_ADDR), CONTROLLER_ADDR));
  return entries;
}

std::vector<FieldValue> capabilities_entries(const InstrumentState& s) {
  const std::uint8_t bits[] = {0x01};
  return {
      raw_entry(scalar(F_CAPABILITY_BITS), TYPE_BITSET, bits),
      u16_entry(scalar(F_MAX_PAYLOAD), 512),
      u8_entry(scalar(F_TEMP_COUNT), static_cast<std::uint8_t>(s.temp_count)),
  };
}

std::vector<FieldValue> state_entries(const InstrumentState& s) {
  std::vector<FieldValue> entries{
      u8_entry(scalar(F_TEMP_COUNT), static_cast<std::uint8_t>(s.temp_count))};
  // Every probe is sent; the count says how many the host takes.
  for (int i = 0; i < PROBES; ++i) {
    const SimProbe& p = s.probes[static_cast<std::size_t>(i)];
    if (p.centi) entries.push_back(s16_entry(probe(F_TEMP_VALUE, i), *p.centi));
    entries.push_back(bool_entry(probe(F_TEMP_VALID, i), p.valid));
    entries.push_back(bool_entry(probe(F_TEMP_PRESENT, i), p.present));
  }
  return entries;
}

std::vector<Bytes> answer(const InstrumentState& state, const Frame& request) {
  if (state.faults.silent) return {};
  if (request.dest_addr != CONTROLLER_ADDR && request.dest_addr != BROADCAST_ADDR) return {};
  if (request.message_type != MSG_HELLO && request.message_type != MSG_GET_ALL) return {};

  std::vector<Bytes> out;
  if (state.faults.garbage > 0)
    out.push_back(garbage_bytes(state.faults.garbage, request.sequence));
  const auto seq = static_cast<std::uint8_t>(request.sequence + state.faults.seq_offset);
  const auto dest = static_cast<std::uint8_t>(state.faults.dest);
  if (state.faults.decoys) {
    const InstrumentState decoy = decoy_state();
    for (const auto& [decoy_seq, decoy_dest] :
         {std::pair{static_cast<std::uint8_t>(seq - 1), dest}, std::pair{seq, OTHER_NODE}}) {
      auto frames = frames_for(decoy, request.message_type, decoy_seq, decoy_dest);
      out.insert(out.end(), frames.begin(), frames.end());
    }
  }
  auto frames = frames_for(state, request.message_type, seq, dest);
  out.insert(out.end(), frames.begin(), frames.end());
  return out;
}

bool answer_is_sound(const InstrumentState& state, std::uint8_t request_type) {
  const Faults& f = state.faults;
  if (request_type != MSG_HELLO && request_type != MSG_GET_ALL) return false;
  if (f.silent || f.bad_crc || f.seq_offset % 256 != 0) return false;
  if (f.dest != HOST_ADDR && f.dest != BROADCAST_ADDR) return false;
  return request_type != MSG_GET_ALL || !f.cut;
}

CommandResult apply_command(InstrumentState& state, std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() == '#') return {};
  const auto words = split_words(line);
  const std::string_view command = words[0];
  const std::string_view rest = trim(line.substr(command.size()));
  InstrumentState s = state;
  Faults& f = s.faults;
  try {
    if (command == "temp" || command == "present" || command == "valid") {
      need(words, 2, 2);
      for (const int i : probes_arg(words[1])) {
        SimProbe& p = s.probes[static_cast<std::size_t>(i)];
        if (command == "temp") p.centi = temperature_arg(words[2]);
        if (command == "present") p.present = switch_arg(words[2]);
        if (command == "valid") p.valid = switch_arg(words[2]);
      }
    } else if (command == "count") {
      need(words, 1, 1);
      s.temp_count = int_arg(words[1], 0, 255);
    } else if (command == "model") {
      s.model = std::string(rest);
    } else if (command == "code") {
      s.model_code = std::string(rest);
    } else if (command == "hardware") {
      s.hardware = std::string(rest);
    } else if (command == "firmware") {
      need(words, 1, 1);
      const auto v = version_arg(words[1], 3);
      s.fw_major = v[0];
      s.fw_minor = v[1];
      s.fw_patch = v[2];
    } else if (command == "protocol") {
      need(words, 1, 1);
      const auto v = version_arg(words[1], 2);
      s.protocol_major = v[0];
      s.protocol_minor = v[1];
    } else if (command == "role") {
      need(words, 1, 1);
      s.role = int_arg(words[1], 0, 255);
    } else if (command == "frames") {
      need(words, 1, 1);
      s.state_frames = int_arg(words[1], 1, 32);
    } else if (command == "baud") {
      need(words, 1, 1);
      s.baud = int_arg(words[1], 0, 4'000'000);
      if (s.baud != 0 && s.baud < 300) throw Invalid{"expected 0 or at least 300 baud"};
    } else if (command == "silent") {
      need(words, 1, 1);
      f.silent = switch_arg(words[1]);
    } else if (command == "garbage") {
      need(words, 1, 1);
      f.garbage = int_arg(words[1], 0, 4096);
    } else if (command == "badcrc") {
      need(words, 1, 1);
      f.bad_crc = switch_arg(words[1]);
    } else if (command == "seq") {
      need(words, 1, 1);
      f.seq_offset = int_arg(words[1], -255, 255);
    } else if (command == "addr") {
      need(words, 1, 1);
      f.dest = int_arg(words[1], 0, 255);
    } else if (command == "split") {
      need(words, 1, 2);
      f.split = int_arg(words[1], 0, 4096);
      if (words.size() > 2) f.split_gap_ms = int_arg(words[2], 0, 10'000);
    } else if (command == "delay") {
      need(words, 1, 1);
      f.delay_ms = int_arg(words[1], 0, 60'000);
    } else if (command == "cut") {
      need(words, 1, 1);
      f.cut = switch_arg(words[1]);
    } else if (command == "decoys") {
      need(words, 1, 1);
      f.decoys = switch_arg(words[1]);
    } else if (command == "faults") {
      need(words, 1, 1);
      if (words[1] != "off") throw Invalid{"only 'faults off' is known"};
      f = Faults{};
    } else if (command == "status") {
      need(words, 0, 0);
      return {true, describe(state)};
    } else if (command == "help") {
      return {true, COMMAND_HELP};
    } else {
      return {false, "unknown command '" + std::string(command) + "' (try help)"};
    }
  } catch (const Invalid& invalid) {
    return {false, std::string(command) + ": " + invalid.message};
  }
  state = std::move(s);
  return {};
}

std::string describe(const InstrumentState& s) {
  std::ostringstream out;
  const Faults& f = s.faults;
  out << "model " << s.model << "\ncode " << s.model_code << "\nfirmware " << s.fw_major << '.'
      << s.fw_minor << '.' << s.fw_patch << "\nhardware " << s.hardware << "\nprotocol "
      << s.protocol_major << '.' << s.protocol_minor << "\nrole " << s.role << "\ncount "
      << s.temp_count << '\n';
  for (int i = 0; i < PROBES; ++i) {
    const SimProbe& p = s.probes[static_cast<std::size_t>(i)];
    out << "probe " << i + 1 << " temp " << celsius_text(p.centi) << " present "
        << on_off(p.present) << " valid " << on_off(p.valid) << '\n';
  }
  out << "frames " << s.state_frames << "\nbaud " << s.baud << "\nsilent " << on_off(f.silent)
      << "\ngarbage " << f.garbage << "\nbadcrc " << on_off(f.bad_crc) << "\nseq " << f.seq_offset
      << "\naddr " << f.dest << "\nsplit " << f.split << ' ' << f.split_gap_ms << "\ndelay "
      << f.delay_ms << "\ncut " << on_off(f.cut) << "\ndecoys " << on_off(f.decoys);
  return out.str();
}

const char* const COMMAND_HELP =
    R"(Commands (one per line; probes are numbered 1 to 8, or 'all'):
  temp N C|none       probe N reads C degrees Celsius (21.5, -12.34); none: no reading
  present N on|off    probe N reported connected or not
  valid N on|off      probe N's reading marked valid or not
  count N             probe count reported (0-255; the host takes 1-8)
  model TEXT          model name (may be empty)
  code TEXT           model code (may be empty)
  hardware TEXT       hardware version (empty: not sent)
  firmware A.B.C      firmware version
  protocol A.B        protocol version reported in DEVICE_INFO
  role N              device role (2: thermometer)
  frames N            STATE answer split over N frames (MORE on all but the last)
  baud N              pace output like an N-baud line (0: no pacing)
Faults:
  silent on|off       answer nothing
  garbage N           N junk bytes before each answer (0: none)
  badcrc on|off       answers with a damaged CRC
  seq N               answers carry the request's sequence number + N (0: right)
  addr N              answers addressed to node N (254, the host: right)
  split N [MS]        write answers in pieces of N bytes, MS ms apart (0: whole)
  delay MS            wait MS ms before answering
  cut on|off          never send the last STATE frame
  decoys on|off       send a stale and a misaddressed answer before each answer
  faults off          all faults off
Other:
  status              print the settings
  counts              print the requests received and the sound answers written
                      whole, per request type, as one line:
                      counts hello_requests=N hello_answers=N get_all_requests=N get_all_answers=N
  help                this text)";

}  // namespace kaldo::sim
