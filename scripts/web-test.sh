#!/usr/bin/env bash
# Browser tests of the web build (the game's page and the threaded terrain page): Debian's
# Chromium driven by playwright-core (from npm, no browser download) against the pages served on
# 127.0.0.1. Ends with node's test summary.
#   scripts/web-test.sh            build, test, then print the build's sizes and frame figures
#   WEB_MEASURE=0 scripts/web-test.sh   without the figures
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
# Only playwright's driver library comes from npm; the browser is Debian's.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# One browser for the figures and every test file.
node tests/web/run.mjs
