// How an event-list entry is marked: its colour in the window's lists.
#pragma once

#include <string_view>

namespace kaldo {

enum class EntryTag { info, warn, alarm };

// "info", "warn", "alarm": the name of the lists' row tag.
constexpr std::string_view entry_tag_name(EntryTag tag) {
  switch (tag) {
    case EntryTag::warn:
      return "warn";
    case EntryTag::alarm:
      return "alarm";
    case EntryTag::info:
      break;
  }
  return "info";
}

}  // namespace kaldo
