#!/usr/bin/env bash
# Browser tests of the web build (the game's page and the threaded terrain page): Debian's
# Chromium driven by playwright-core (from npm, no browser download) against the pages served on
# 127.0.0.1. Ends with node's test summary.
#   scripts/web-test.sh            build, test, then print the build's sizes and frame figures
#   WEB_MEASURE=0 scripts/web-test.sh   without the figures
#   WEB_BUILD=0 scripts/web-test.sh     against the pages already in build/web/site
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${WEB_BUILD:-1}" != 0 ]; then
  bash scripts/build-web.sh
else
  for f in index.html terrain.html polyloop.wasm polyloop-terrain.wasm; do
    [ -f "build/web/site/$f" ] || { echo "web-test: build/web/site/$f is not built (scripts/build-web.sh)" >&2; exit 1; }
  done
fi
# Only playwright's driver library comes from npm; the browser is Debian's.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# One browser for the figures and every test file.
node tests/web/run.mjs
