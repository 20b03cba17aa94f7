#!/usr/bin/env bash
# Configures and builds into build/ (executables land directly in build/),
# with the "default" preset of CMakePresets.json. Arguments go to the
# configure step; CMAKE_BUILD_TYPE, when set, replaces the preset's
# RelWithDebInfo; QENTRA_TARGETS, when set, limits the build to those targets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"
cmake --preset default ${CMAKE_BUILD_TYPE:+"-DCMAKE_BUILD_TYPE=$CMAKE_BUILD_TYPE"} "$@"
targets=()
[ -n "${QENTRA_TARGETS:-}" ] && targets=(--target ${QENTRA_TARGETS})
cmake --build --preset default -j"$(nproc)" "${targets[@]}"
