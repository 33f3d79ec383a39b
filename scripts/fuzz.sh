#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for FUZZ_SECONDS (default 60) from its corpus in
# tests/fuzz/corpus/ (FUZZ_TARGETS="A B" runs only those; `fuzz.sh build` only builds them,
# `fuzz.sh run` only runs those already built). New interesting inputs go to build/fuzz/corpus/, never into the repository;
# an input that fails is written to build/fuzz/ and fails the run (once fixed, add it to the corpus,
# where every later run replays it first).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
mode="${1:-all}"
case "$mode" in all | build | run) ;; *) echo "fuzz: unknown mode $mode (build, run or none for both)" >&2; exit 2 ;; esac
# Each target with its corpus folder (tests/fuzz/CMakeLists.txt has the same list).
declare -A corpus=([SceneDataFuzz]=scene [TemplateFuzz]=template [InputScriptFuzz]=input [PreferencesFuzz]=prefs
                   [PageCallbackFuzz]=page [VoxelToolFuzz]=voxeltool [FontFuzz]=font [ImageFuzz]=image
                   [AssetFileFuzz]=asset)
targets=(SceneDataFuzz TemplateFuzz InputScriptFuzz PreferencesFuzz PageCallbackFuzz VoxelToolFuzz FontFuzz ImageFuzz
         AssetFileFuzz)
if [ -n "${FUZZ_TARGETS:-}" ]; then read -r -a targets <<<"$FUZZ_TARGETS"; fi
if [ "$mode" != run ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"
fi
if [ "$mode" = build ]; then exit 0; fi
for target in "${targets[@]}"; do
  [ -x "build/fuzz/bin/$target" ] || { echo "fuzz: build/fuzz/bin/$target is not built (scripts/fuzz.sh build)" >&2; exit 1; }
done
# The targets are single-threaded: up to one per core at a time.
fuzz_one() {
  local target=$1 work="build/fuzz/corpus/${corpus[$1]}" log="build/fuzz/$1.log"
  mkdir -p "$work"
  "./build/fuzz/bin/$target" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="build/fuzz/$target-" "$work" "tests/fuzz/corpus/${corpus[$target]}" >"$log" 2>&1
}
slots=$(nproc)
declare -A pids=()
failed=()
reap() {  # waits for one target and reports it
  local target=$1 rc=0
  wait "${pids[$target]}" || rc=$?
  unset "pids[$target]"
  echo "fuzz: $target ran ${seconds}s: $(grep -E '^#[0-9]+.*DONE' "build/fuzz/$target.log" || echo 'no summary')"
  if [ "$rc" -ne 0 ]; then
    grep -E '==[0-9]+==|SUMMARY|#[0-9]+ 0x|Test unit written' "build/fuzz/$target.log" | head -30
    echo "fuzz: $target found a failing input (see build/fuzz/$target.log)"
    failed+=("$target")
  fi
}
order=()
for target in "${targets[@]}"; do
  while [ "${#pids[@]}" -ge "$slots" ]; do reap "${order[0]}"; order=("${order[@]:1}"); done
  fuzz_one "$target" &
  pids[$target]=$!
  order+=("$target")
done
for target in "${order[@]}"; do reap "$target"; done
if [ "${#failed[@]}" -ne 0 ]; then exit 1; fi
echo "fuzz: all targets ran ${seconds}s without a failure"
