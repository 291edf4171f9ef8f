#!/usr/bin/env bash
# Sets everything up, builds the program and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target larkspur-workbook lwb-counter-sim lwb-synth
exec ./build/app/larkspur-workbook "$@"
