#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (the
# "default" test preset: offscreen windows, and no tests found is an error).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
cd "$root"
ctest --preset default --no-tests=error -j"$(nproc)"
