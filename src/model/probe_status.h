// A probe's status against its local alarm thresholds. The enum is what the
// program works with; its file text and its catalogue key are its two faces
// at the edges (the day files, the screen).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kaldo {

enum class ProbeStatus : std::uint8_t {
  none,        // no status yet
  ok,          // present, valid, within the enabled thresholds
  missing,     // probe not present
  read_error,  // present, but the reading is not valid or has no value
  alarm_high,  // at or above the enabled high threshold
  alarm_low,   // at or below the enabled low threshold
  other,       // a text read back from a file that is none of the above
};

// The text written into the day file: "OK", "BRAK SONDY", "BŁĄD ODCZYTU",
// "ALARM GÓRNY", "ALARM DOLNY"; "" for none and other.
std::string_view status_file_text(ProbeStatus status);

// The status of a file text: other for any text but the five codes and "".
ProbeStatus status_from_file_text(std::string_view text);

// The catalogue key of its display text; empty for none and other, which
// are shown as their text.
std::string_view status_catalogue_key(ProbeStatus status);

inline bool is_alarm(ProbeStatus s) {
  return s == ProbeStatus::alarm_high || s == ProbeStatus::alarm_low;
}

}  // namespace kaldo
