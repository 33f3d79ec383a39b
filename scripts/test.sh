#!/usr/bin/env bash
# Installs what is missing, checks every include against the layer table (docs/ARCHITECTURE.md)
# and every C++ file against .clang-format, then:
#   1. runs every test under AddressSanitizer + UndefinedBehaviorSanitizer, and the terrain soak
#      (60 s of game time streaming with generator switches) under LeakSanitizer;
#   2. runs the terrain's threaded tests under ThreadSanitizer;
#   3. builds the game's web page (every library source through the web toolchain) and the
#      threaded terrain page, and runs the browser tests of both in one Debian Chromium;
#   4. builds with warnings as errors, checks what a user installs from that build, and runs
#      every test through CTest, whose summary is shown last;
#   5. fuzzes every reader of outside input for FUZZ_SECONDS each (default 60).
# The builds run one after another, each on every core; the tests of a build run beside the
# builds that follow it, with their output kept in build/test-logs/ and shown whole when they end.
# Each step prints how long it took; the first step that fails stops the others and fails the run.
# (scripts/web-compile-check.sh is the quick em++ check for day-to-day work; the web build here
# compiles the same sources.)
set -euo pipefail
cd "$(dirname "$0")/.."
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
# Job control: each background step is a process group of its own, so a failure can stop it whole.
set -m

step() {
  local start=$SECONDS
  "$@"
  echo "test.sh: $* took $((SECONDS - start)) s"
}
# Builds that run beside tests yield the processor to them: a test keeps the cores it would have
# alone (the fuzzers their full FUZZ_SECONDS of work), the build takes what is left.
build_step() {
  local start=$SECONDS
  nice -n 10 "$@"
  echo "test.sh: $* took $((SECONDS - start)) s"
}

declare -A running=()  # background step name -> pid
background() {         # background NAME CMD...: runs CMD into $logs/NAME.log
  local name=$1
  shift
  logged "$name" "$@" &
  running[$name]=$!
  echo "test.sh: $name started beside the next steps ($logs/$name.log)"
}
logged() {
  local name=$1 start=$SECONDS rc
  shift
  set +e
  (
    set -e
    "$@"
  ) >"$logs/$name.log" 2>&1
  rc=$?
  echo "test.sh: $name took $((SECONDS - start)) s" >>"$logs/$name.log"
  echo "$rc" >"$logs/$name.rc"
  return "$rc"
}
report() {  # report NAME: waits for a background step, shows its output, fails the run if it failed
  local name=$1 rc=0
  [ -n "${running[$name]:-}" ] || return 0  # reported already
  wait "${running[$name]}" || rc=$?
  unset "running[$name]"
  echo "test.sh: ---- $name ($logs/$name.log) ----"
  cat "$logs/$name.log"
  if [ "$rc" -ne 0 ]; then
    echo "test.sh: $name failed (exit status $rc)"
    exit 1
  fi
}
report_finished() {  # reports the background steps that have ended, except those named
  local name
  for name in "${!running[@]}"; do
    [[ " $* " == *" $name "* ]] && continue
    if [ -f "$logs/$name.rc" ]; then report "$name"; fi
  done
}
stop_background() {
  local name
  for name in "${!running[@]}"; do kill -- "-${running[$name]}" 2>/dev/null || true; done
}
trap stop_background EXIT

step bash scripts/setup.sh
step python3 scripts/check-layers.py
step bash scripts/check-format.sh
# The fuzz build's noise library is one translation unit that takes minutes on its own (the SIMD
# kernels once per target, with the sanitizers' pointer checks): it starts first, on one core
# beside the asan build, so that it is ready when the rest of the fuzz build runs.
background fuzz-noise bash -c 'cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --target noise'
step bash scripts/build.sh asan
background asan-tests bash -c 'ctest --preset asan -LE soak && POLYLOOP_SOAK=1 ctest --preset asan -L soak'
cmake --preset tsan >/dev/null
build_step cmake --build --preset tsan --target voxel_streaming_tests -j "$(nproc)"
background tsan-tests env TSAN_OPTIONS=halt_on_error=1 build/tsan/bin/voxel_streaming_tests
report_finished
build_step bash scripts/build-web.sh
background web-tests env WEB_MEASURE=0 WEB_BUILD=0 bash scripts/web-test.sh
report_finished
build_step bash scripts/build.sh ci
# What a user installs, from this same build: the install, the .deb, the example against the
# package; then every test of the build.
background ci-tests bash -c 'bash scripts/package-test.sh build/ci && ctest --preset ci'
report_finished ci-tests
report fuzz-noise
build_step bash scripts/fuzz.sh build
report_finished ci-tests
# The fuzzers come last, with the processor to themselves once the tests beside them end.
step bash scripts/fuzz.sh run
for name in "${!running[@]}"; do [ "$name" = ci-tests ] || report "$name"; done
report ci-tests
echo "test.sh: every step passed in $SECONDS s"
