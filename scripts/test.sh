#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the plain build, the device tests and the processing
# on worker threads in a ThreadSanitizer build, and every test again in an AddressSanitizer build (last,
# so that the run ends with the test runner's summary).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
bash scripts/build.sh build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)
if [ "${LWB_SKIP_TSAN:-0}" != "1" ]; then
  # ThreadSanitizer: the code that runs threads only, to keep CI short: the device library
  # (communication thread) with its tests, and the processing of a study's days on worker threads.
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLWB_SANITIZE_THREAD=ON -DLWB_BUILD_BENCH=OFF
  bash scripts/build.sh build-tsan -j "$jobs" --target test_device lwb-counter-sim test_study
  TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/device/test_device
  TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/study/test_study --gtest_filter='ProcessingWorkers.*'
fi
if [ "${LWB_SKIP_ASAN:-0}" != "1" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLWB_SANITIZE=ON -DLWB_BUILD_BENCH=OFF
  bash scripts/build.sh build-asan -j "$jobs"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" --timeout 900)
fi
