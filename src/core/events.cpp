#include "core/events.h"

namespace kaldo {

std::string_view event_kind(const Event& event) {
  return std::visit(Overloaded{
                        [](const Searching&) { return std::string_view("searching"); },
                        [](const NotFound&) { return std::string_view("not_found"); },
                        [](const Connected&) { return std::string_view("connected"); },
                        [](const Sampled&) { return std::string_view("sample"); },
                        [](const PollWarning&) { return std::string_view("poll_warning"); },
                        [](const DebugError&) { return std::string_view("debug_error"); },
                        [](const Disconnected&) { return std::string_view("disconnected"); },
                    },
                    event);
}

}  // namespace kaldo
