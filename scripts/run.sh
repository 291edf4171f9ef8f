#!/usr/bin/env bash
# Sets everything up, builds the program and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A build folder made earlier keeps its generator and options.
generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B build "${generator[@]}" >/dev/null
bash scripts/build.sh build -j "$(nproc)" --target larkspur-workbook lwb-counter-sim lwb-synth
exec ./build/app/larkspur-workbook "$@"
