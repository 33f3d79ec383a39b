#!/usr/bin/env bash
# Installs what is missing, then:
#   1. checks that the library sources compile with the web toolchain;
#   2. runs every test under AddressSanitizer + UndefinedBehaviorSanitizer, and the terrain soak
#      (60 s of game time streaming with generator switches) under LeakSanitizer;
#   3. runs the terrain's threaded tests under ThreadSanitizer;
#   4. fuzzes every reader of outside input for FUZZ_SECONDS each (default 60);
#   5. builds the game for web pages and runs the browser tests in Debian's Chromium;
#   6. builds with warnings as errors and runs every test through CTest, whose summary closes
#      the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/web-compile-check.sh
bash scripts/build.sh asan
ctest --preset asan -LE soak
POLYLOOP_SOAK=1 ctest --preset asan -L soak
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target voxel_streaming_tests -j "$(nproc)"
TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/voxel_streaming_tests
bash scripts/fuzz.sh
WEB_MEASURE=0 bash scripts/web-test.sh
bash scripts/build.sh ci
ctest --preset ci
