// The program's name, version and build date, as the title bar, the footer,
// the About box and the tray show them.
#pragma once

// BUILD_DATE: the date of the commit built (or SOURCE_DATE_EPOCH).
#include "app/build_info.h"

namespace kaldo {

inline constexpr const char* APP_NAME = "ORVIK KALDO8 PC Logger";
inline constexpr const char* APP_VERSION = "1.0.0-rc3";

}  // namespace kaldo
