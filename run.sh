#!/usr/bin/env bash
# Sets up a fresh Debian machine (missing packages only), builds the program
# and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build
scripts/desktop-entry.sh build/kaldo8_logger
exec build/kaldo8_logger
