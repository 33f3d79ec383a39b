#!/usr/bin/env bash
# Compiles every source of the libraries (not tests, benchmarks or apps) with Debian's em++, so
# that code the web build will need never drifts from what its toolchain supports. Compile only.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
stage="build/web-include"
rm -rf "$stage" && mkdir -p "$stage"
# Header-only packages through a folder that holds only them, never all of /usr/include.
for d in nlohmann glm hwy stb; do
  [ -e "/usr/include/$d" ] && ln -s "/usr/include/$d" "$stage/$d"
done
# The desktop and headless backends are the only sources the web build replaces.
mapfile -t sources < <(find engine noise voxel run ui effects -name '*.cpp' 2>/dev/null \
  | grep -v -E '^engine/platform/(desktop|headless)/' | sort)
if [ ${#sources[@]} -eq 0 ]; then echo "web-compile-check: no sources"; exit 0; fi
out="build/web-objects"
mkdir -p "$out"
flags=(-std=c++20 -O0 -fexceptions -msimd128 -Wno-deprecated-experimental-coroutine -I. -isystem "$stage" -DPOLYLOOP_WEB=1)
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c 'em++ "$@" -c "{}" -o "'"$out"'/$(echo {} | tr / _).o"' _ "${flags[@]}"
echo "web-compile-check: ${#sources[@]} sources compile with em++"
