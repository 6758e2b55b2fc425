// The program's name, version and build date, as the title bar, the footer,
// the About box and the tray show them.
#pragma once

namespace kaldo {

inline constexpr const char* APP_NAME = "ORVIK KALDO8 PC Logger";
inline constexpr const char* APP_VERSION = "1.0.0-rc3";
inline constexpr const char* BUILD_DATE = "2026-08-22";

}  // namespace kaldo
