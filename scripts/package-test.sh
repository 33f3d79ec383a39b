#!/usr/bin/env bash
# Checks what a user gets from an existing build (default build/ci), without building it again:
#   1. `cmake --install` into a scratch prefix;
#   2. CPack's Debian packages, their declared dependencies, and the game unpacked from the .deb
#      run headless from another working folder (it must read the unpacked assets);
#   3. the example in examples/ configured, built and run out of tree against the scratch
#      prefix (find_package(Polyloop CONFIG)), and the pkg-config files resolved and compiled with.
# scripts/package-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
[ -f "$build/CPackConfig.cmake" ] || { echo "package-test: $build is not a configured build" >&2; exit 1; }
scratch="$(mktemp -d "${TMPDIR:-/tmp}/polyloop-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

# 1. Install.
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/polyloop bin/voxeltool share/polyloop/scenes/build.json share/polyloop/fonts/DejaVuSans.ttf \
         include/polyloop/voxel/storage/Chunk.h include/polyloop/engine/core/Object.h \
         lib/cmake/Polyloop/PolyloopConfig.cmake lib/pkgconfig/polyloop-voxel.pc; do
  [ -e "$prefix/$f" ] || fail "the install has no $f"
done
[ ! -e "$prefix/include/polyloop/engine/render/gl" ] || fail "the renderer's private GL headers were installed"

# 2. The Debian packages.
cpack --config "$build/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$scratch"/deb/polyloop_*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libsdl2 libepoxy0 libegl1 libopenal1 libgl1-mesa-dri; do
  [[ "$depends" == *"$lib"* ]] || fail "$(basename "$deb") does not depend on $lib: $depends"
done
dpkg-deb -x "$deb" "$scratch/unpacked"
mkdir "$scratch/elsewhere"
(cd "$scratch/elsewhere" && "$scratch/unpacked/usr/bin/polyloop" --headless --frames 30 --scene SquareScene \
  --prefs "$scratch/prefs.json" --dump "$scratch/dump.json") || fail "the unpacked game did not run"
grep -q '"scene": "SquareScene"' "$scratch/dump.json" || fail "the unpacked game's dump names no SquareScene"
(cd "$scratch/elsewhere" && "$scratch/unpacked/usr/bin/voxeltool" generate --generator GrassLand --chunk 0,0,0 \
  --out "$scratch/chunk.bin" >/dev/null) || fail "the unpacked voxeltool did not run"
# The checkout is still here, so a runner that fell back to it would pass too: with the unpacked
# build list broken, the run must fail on it.
echo '[' > "$scratch/unpacked/usr/share/polyloop/scenes/build.json"
if (cd "$scratch/elsewhere" && "$scratch/unpacked/usr/bin/polyloop" --headless --frames 1 \
    --prefs "$scratch/prefs.json" >"$scratch/broken.log" 2>&1); then
  fail "the unpacked game did not read its own assets (it ran with their build list broken)"
fi
grep -q "scenes/build.json" "$scratch/broken.log" || fail "unexpected failure: $(cat "$scratch/broken.log")"

# 3. The example, out of tree, against the installed package.
cmake -S examples -B "$scratch/example" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/example" >/dev/null
(cd "$scratch/elsewhere" && "$scratch/example/chunk_to_ply" "$scratch/chunk.ply")
[ "$(head -n 1 "$scratch/chunk.ply")" = "ply" ] || fail "chunk.ply does not start with a PLY header"
vertices="$(sed -n 's/^element vertex \([0-9]*\)$/\1/p' "$scratch/chunk.ply")"
[ "${vertices:-0}" -gt 0 ] || fail "chunk.ply has no vertices"
grep -q '^end_header$' "$scratch/chunk.ply" || fail "chunk.ply's header has no end"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
flags="$(pkg-config --cflags --libs polyloop-voxel)" || fail "pkg-config cannot resolve polyloop-voxel"
# shellcheck disable=SC2086  # the flags are words
c++ -O1 examples/chunk_to_ply.cpp $flags -o "$scratch/chunk_to_ply_pc" || fail "the example does not build with pkg-config's flags"
"$scratch/chunk_to_ply_pc" "$scratch/chunk_pc.ply" >/dev/null
cmp -s "$scratch/chunk.ply" "$scratch/chunk_pc.ply" || fail "the pkg-config build of the example wrote another mesh"
echo "package-test: install, .deb ($(basename "$deb")) and example all work"
