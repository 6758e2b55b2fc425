#pragma once
// <windows.h> as every Windows-only file here wants it: without the min/max
// macros (they break std::min and std::numeric_limits<>::max) and without
// the seldom used parts that slow the build.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
