#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test through
# CTest, runs them again under AddressSanitizer + UndefinedBehaviorSanitizer, and checks that the
# library sources compile with the web toolchain.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/web-compile-check.sh
bash scripts/build.sh asan
ctest --preset asan
bash scripts/build.sh ci
ctest --preset ci
