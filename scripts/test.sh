#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test through
# CTest, and checks that the library sources compile with the web toolchain.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh ci
ctest --preset ci
bash scripts/web-compile-check.sh
