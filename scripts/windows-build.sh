#!/usr/bin/env bash
# Cross-compiles kaldo_core for 64-bit Windows with MinGW-w64 into build-mingw/,
# so that the Windows-only code is compiled on Linux too. Needs the Debian
# package g++-mingw-w64-x86-64-posix.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

cmake -S . -B build-mingw -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DKALDO_GUI=OFF -DKALDO_TESTS=OFF -DKALDO_BENCH=OFF -DKALDO_TOOLS=OFF
# With the program, tests, benchmarks and tools off, the build is the core's
# floors (kaldo_core is only their sum and builds nothing itself).
cmake --build build-mingw
