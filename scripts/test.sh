#!/usr/bin/env bash
# Installs what is missing, checks every include against the layer table (docs/ARCHITECTURE.md)
# and every C++ file against .clang-format, then:
#   1. runs every test under AddressSanitizer + UndefinedBehaviorSanitizer, and the terrain soak
#      (60 s of game time streaming with generator switches) under LeakSanitizer;
#   2. runs the terrain's threaded tests under ThreadSanitizer;
#   3. fuzzes every reader of outside input for FUZZ_SECONDS each (default 60);
#   4. builds the game's web page (every library source through the web toolchain) and the
#      threaded terrain page, and runs the browser tests of both in one Debian Chromium;
#   5. builds with warnings as errors and runs every test through CTest, whose summary closes
#      the output.
# Each step prints how long it took. (scripts/web-compile-check.sh is the quick em++ check for
# day-to-day work; the web build here compiles the same sources.)
set -euo pipefail
cd "$(dirname "$0")/.."
step() {
  local start=$SECONDS
  "$@"
  echo "test.sh: $* took $((SECONDS - start)) s"
}
step bash scripts/setup.sh
step python3 scripts/check-layers.py
step bash scripts/check-format.sh
step bash scripts/build.sh asan
step ctest --preset asan -LE soak
POLYLOOP_SOAK=1 step ctest --preset asan -L soak
cmake --preset tsan >/dev/null
step cmake --build --preset tsan --target voxel_streaming_tests -j "$(nproc)"
TSAN_OPTIONS=halt_on_error=1 step build/tsan/bin/voxel_streaming_tests
step bash scripts/fuzz.sh
WEB_MEASURE=0 step bash scripts/web-test.sh
step bash scripts/build.sh ci
# What a user installs, from this same build: the install, the .deb, the example against the package.
step bash scripts/package-test.sh build/ci
ctest --preset ci
