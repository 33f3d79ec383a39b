#!/usr/bin/env bash
# Builds the game for web pages with Debian's emscripten: build/web/site/ then holds the page
# (index.html, portal-test.html), polyloop.js, polyloop.wasm and polyloop.data (the assets).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
# The JS optimizer in Debian's emscripten needs Debian's node-acorn.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
ls -l build/web/site/polyloop.wasm build/web/site/polyloop.data | awk '{print "build-web: " $NF ": " $5 " bytes"}'
