#!/usr/bin/env bash
# Sets up a fresh Debian machine (missing packages only), builds everything
# and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh
# Every C++ file as the project's .clang-format makes it.
scripts/format-check.sh
cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The Windows build of the core, its tests and kaldo8_probe, run under Wine (serial ports included).
scripts/windows-check.sh
# The Windows program itself, packaged and run under Wine. Building its Qt
# takes longer than the rest of this script, so it runs only once that Qt is
# in the cache.
if scripts/windows-qt.sh --check; then
  scripts/windows-gui-check.sh
else
  echo "Windows GUI check skipped: no Qt for Windows in the cache yet; run scripts/windows-qt.sh once (15-50 min on 2 cores)."
fi
