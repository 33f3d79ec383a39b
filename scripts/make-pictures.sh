#!/usr/bin/env bash
# Remakes the README's pictures in docs/pictures/: scripts/make-pictures.sh [PRESET] (default: release).
# run_contrast takes the level pictures (each level waiting for its first tap and mid-way through
# its auto-pilot run, and one failure); the runner takes the phone layout and the terrain scene.
# Every run is headless with fixed frames, so the game pictures come out the same each time; the
# terrain's streaming order depends on thread timing (README, Determinism), its look does not.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target run_contrast polyloop -j "$(nproc)"
bin="build/$preset/bin"
out=docs/pictures
mkdir -p "$out"
# The runner's pictures keep their preferences in a scratch file, not the player's store.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Run second at which each level's mid-run picture is taken, picked by eye: the warp well under
# way, the clones in view, and on Pentagon the beat's inversion flash.
declare -A run_at=([SquareScene]=51 [TriangleScene]=42 [PentagonScene]=39 [HexagonScene]=48)
failure_level=PentagonScene
failure_frames=7  # after the wall: the burst spread out, the flash still over the view, the shake

pids=()
for level in SquareScene TriangleScene PentagonScene HexagonScene; do
  failure=()
  [ "$level" = "$failure_level" ] && failure=(--failure "$failure_frames")
  "$bin/run_contrast" --scene "$level" --size 640x360 --seconds "${run_at[$level]}" --every "${run_at[$level]}" \
    --pictures "$out" "${failure[@]}" >"build/$preset/pictures-$level.log" 2>&1 &
  pids+=($!)
done
"$bin/polyloop" --headless --mobile --size 390x844 --scene HexagonScene --frames 60 \
  --prefs "$scratch/phone.json" --screenshot "$out/phone-HexagonScene.png"
"$bin/polyloop" --headless --size 640x360 --scene VoxelScene --frames 400 --prefs "$scratch/terrain.json" \
  --screenshot "$out/VoxelScene.png"

status=0
for pid in "${pids[@]}"; do
  # 1 is run_contrast's verdict on the contrast (the pictures are written); 2 is a failure.
  wait "$pid" || { rc=$?; [ "$rc" = 1 ] || status=$rc; }
done
cat "build/$preset"/pictures-*.log
[ "$status" = 0 ] || { echo "make-pictures: run_contrast failed (status $status)" >&2; exit "$status"; }
ls -l "$out"
