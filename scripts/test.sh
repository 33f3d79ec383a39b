#!/usr/bin/env bash
# Installs what is missing; checks that the library sources compile with the web toolchain; runs
# every test under AddressSanitizer + UndefinedBehaviorSanitizer; fuzzes every reader of outside
# input for a while (FUZZ_SECONDS each, default 60); then builds with warnings as errors and runs
# every test through CTest, whose summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/web-compile-check.sh
bash scripts/build.sh asan
ctest --preset asan
bash scripts/fuzz.sh
bash scripts/build.sh ci
ctest --preset ci
