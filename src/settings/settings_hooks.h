// Test seams of the settings file. Not for the program's own use.
#pragma once

#include "common/local_time.h"

namespace kaldo::settings_detail {

// Called after settings.tmp is written and synced, right before the rename
// onto settings.json. Null in the program; tests set it to end the process
// at that moment.
extern void (*before_rename)();

// The time in the names of damaged files put aside: local_now in the
// program, a fixed time in tests.
extern LocalTime (*clock)();

}  // namespace kaldo::settings_detail
