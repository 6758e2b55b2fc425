// Names the calling thread for debuggers and system monitors.
#pragma once

#include <string_view>

namespace kaldo {

// Linux keeps at most 15 bytes of a thread's name: a longer name is cut
// there. Does nothing where the system has no thread names.
void set_current_thread_name(std::string_view name);

}  // namespace kaldo
