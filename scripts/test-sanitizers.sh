#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (the "sanitize" presets) into build-sanitize/, with leak detection on: a
# leak fails the test that has it. The preset suppresses only leaks inside
# gettext's PO library (fuzz/lsan-suppressions.txt says why).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QENTRA_PRESET=sanitize exec "$root/scripts/test.sh"
