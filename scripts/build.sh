#!/usr/bin/env bash
# Configures and builds into build/ (executables land directly in build/).
# QENTRA_TARGETS, when set, limits the build to those targets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/install-deps.sh"
cmake -S . -B build -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
targets=()
[ -n "${QENTRA_TARGETS:-}" ] && targets=(--target ${QENTRA_TARGETS})
cmake --build build -j"$(nproc)" "${targets[@]}"
