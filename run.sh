#!/usr/bin/env bash
# Sets up a fresh Debian machine (missing packages only), builds the program
# and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build
if [[ -x build/kaldo8_logger ]]; then
  exec build/kaldo8_logger
fi
echo "Built; the main window (kaldo8_logger) is not part of this build yet."
