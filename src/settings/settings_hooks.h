// A test seam of save_settings. Not for the program's own use.
#pragma once

namespace kaldo::settings_detail {

// Called after settings.tmp is written and synced, right before the rename
// onto settings.json. Null in the program; tests set it to end the process
// at that moment.
extern void (*before_rename)();

}  // namespace kaldo::settings_detail
