#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (the
# "default" presets: offscreen windows, and no tests found is an error).
# QENTRA_PRESET=sanitize builds and runs the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
cd "$root"
ctest --preset "${QENTRA_PRESET:-default}" --no-tests=error -j"$(nproc)"
