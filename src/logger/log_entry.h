// One entry of the window's event list, kept as what happened (a catalogue
// key and its values) so that it can be shown in any language.
#pragma once

#include <string>

#include "common/local_time.h"
#include "i18n/i18n.h"
#include "model/entry_tag.h"

namespace kaldo {

struct LogEntry {
  LocalTime time{};
  int probe = -1;     // 0 to 7 for S1 to S8; -1 for none ("—")
  std::string label;  // the probe's name when it happened; empty: "S1" to "S8"
  EntryTag tag = EntryTag::info;
  std::string key;     // catalogue key of the text
  TrArgs args;         // its placeholder values
  std::string detail;  // a system's message, shown after ": " as it stands
  int repeats = 1;     // how often it happened in a row

  // Same event (the count and the time aside).
  bool same_as(const LogEntry& other) const {
    return probe == other.probe && tag == other.tag && key == other.key && args == other.args &&
           detail == other.detail;
  }

  bool operator==(const LogEntry&) const = default;
};

// "S1" to "S8" for probes 0 to 7, "—" for none.
inline std::string probe_name(int probe) {
  return probe >= 0 ? "S" + std::to_string(probe + 1) : std::string("—");
}

// The probe column of an entry: the probe's name then, else "S1" to "S8", "—".
inline std::string entry_probe_text(const LogEntry& entry) {
  return entry.label.empty() ? probe_name(entry.probe) : entry.label;
}

// The entry's text in `language`.
inline std::string entry_text(const LogEntry& entry, std::string_view language) {
  std::string text = tr(language, entry.key, entry.args);
  if (!entry.detail.empty()) text += ": " + entry.detail;
  if (entry.repeats > 1) text += " (×" + std::to_string(entry.repeats) + ")";
  return text;
}

}  // namespace kaldo
