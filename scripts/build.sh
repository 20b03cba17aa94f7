#!/usr/bin/env bash
# Configures and builds with a preset of CMakePresets.json: "default" into
# build/ (executables land directly in build/), or the one QENTRA_PRESET
# names ("sanitize" into build-sanitize/). Arguments go to the configure
# step; CMAKE_BUILD_TYPE, when set, replaces the preset's build type;
# QENTRA_TARGETS, when set, limits the build to those targets. The compiler
# cache, when installed, makes a rebuild of unchanged sources cheap.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"
preset="${QENTRA_PRESET:-default}"
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  # Paths below the checkout are hashed relative to it, so every checkout
  # and build folder shares the cache.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
cmake --preset "$preset" ${CMAKE_BUILD_TYPE:+"-DCMAKE_BUILD_TYPE=$CMAKE_BUILD_TYPE"} "$@"
targets=()
[ -n "${QENTRA_TARGETS:-}" ] && targets=(--target ${QENTRA_TARGETS})
cmake --build --preset "$preset" -j"$(nproc)" "${targets[@]}"
