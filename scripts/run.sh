#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it. Extra arguments go to polyloop.
# Without a display the game runs its first scene headless for a few seconds and says what it did.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
if [ $# -gt 0 ]; then
  exec ./build/release/bin/polyloop "$@"
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/release/bin/polyloop --headless --frames 300 --log --dump build/release/last-run.json
fi
exec ./build/release/bin/polyloop
