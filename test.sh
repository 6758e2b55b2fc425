#!/usr/bin/env bash
# Sets up a fresh Debian machine (missing packages only), builds everything
# and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The Windows build of the core, its tests and kaldo8_probe, run under Wine (serial ports included).
scripts/windows-check.sh
