#!/usr/bin/env bash
# Builds the web pages with Debian's emscripten: build/web/site/ then holds the game's page
# (index.html, portal-test.html), polyloop.js, polyloop.wasm and polyloop.data (the assets), and
# the threaded terrain page (terrain.html, polyloop-terrain.*; its own tree, build/web-threads,
# since every object of a threaded build must be compiled with -pthread).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
# The JS optimizer in Debian's emscripten needs Debian's node-acorn.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
cmake --preset web-threads >/dev/null
cmake --build --preset web-threads -j "$(nproc)"
ls -l build/web/site/polyloop.wasm build/web/site/polyloop.data build/web/site/polyloop-terrain.wasm build/web/site/polyloop-terrain.data | awk '{print "build-web: " $NF ": " $5 " bytes"}'
