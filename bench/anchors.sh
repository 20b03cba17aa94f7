#!/usr/bin/env bash
# Side by side, in one run, on the same generated 65,536-string module:
#   qentra-lang dump  vs  llvm-readobj --coff-resources
#   qentra-lang merge (the module onto itself, into a DLL)
#                     vs  i686-w64-mingw32-windres + i686-w64-mingw32-ld from an .rc
# Each command is a whole process, timed as the median wall time of
# QENTRA_ANCHOR_RUNS runs (default 7) after one warm-up run. An anchor whose
# tool is not installed is skipped with a note.
# Usage: bench/anchors.sh [BUILD_DIR]   (default: build-bench beside bench/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
bench="$build/qentra-bench"
lang="$build/qentra-lang"
runs="${QENTRA_ANCHOR_RUNS:-7}"
for exe in "$bench" "$lang"; do
  [ -x "$exe" ] || { echo "missing $exe: build the targets qentra-bench and qentra-lang first" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate "$work" 65536
module="$work/source.dll"

# Median wall time in milliseconds of a command run $runs times (output
# discarded); prints FAILED and returns 1 if any run fails.
median_ms() {
  "$@" >/dev/null 2>&1 || { echo FAILED; return 1; }
  local times=() start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo FAILED; return 1; }
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 }
    END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }

windres_ld() {
  i686-w64-mingw32-windres "$work/source.rc" -O coff -o "$work/res.o" &&
    i686-w64-mingw32-ld -shared --entry=0 -o "$work/windres.dll" "$work/res.o"
}

printf '\n== Anchors (whole processes, median of %s runs, 65,536 string IDs, %s bytes) ==\n' "$runs" "$(stat -c %s "$module")"
printf '%-58s %10s\n' "command" "median ms"

# dump against llvm-readobj
dump_ms=$(median_ms "$lang" dump "$module")
lines=$("$lang" dump "$module" | wc -l)
printf '%-58s %10s   (%s lines)\n' "qentra-lang dump source.dll" "$dump_ms" "$lines"
if command -v llvm-readobj >/dev/null; then
  readobj_ms=$(median_ms llvm-readobj --coff-resources "$module")
  printf '%-58s %10s\n' "llvm-readobj --coff-resources source.dll" "$readobj_ms"
else
  readobj_ms=""
  echo "llvm-readobj is not installed (Debian package llvm): anchor skipped"
fi

# merge against windres + ld
merge_ms=$(median_ms "$lang" merge "$module" "$module" -o "$work/merged.dll")
printf '%-58s %10s\n' "qentra-lang merge source.dll source.dll -o merged.dll" "$merge_ms"
if command -v i686-w64-mingw32-windres >/dev/null && command -v i686-w64-mingw32-ld >/dev/null; then
  windres_ms=$(median_ms windres_ld)
  printf '%-58s %10s\n' "i686-w64-mingw32-windres source.rc + i686-w64-mingw32-ld" "$windres_ms"
  # Both builds must hold the same strings, or the comparison is meaningless.
  if "$lang" dump "$work/windres.dll" | cmp -s - <("$lang" dump "$work/merged.dll"); then
    echo "windres.dll and merged.dll hold the same strings"
  else
    echo "NOTE: windres.dll and merged.dll hold different strings"
  fi
else
  windres_ms=""
  echo "i686-w64-mingw32-windres/ld are not installed (Debian package binutils-mingw-w64-i686): anchor skipped"
fi

printf '\n== Anchor ratios ==\n'
if [ -n "$readobj_ms" ]; then
  r=$(ratio "$readobj_ms" "$dump_ms")
  verdict=$(awk -v r="$r" 'BEGIN { print (r > 1.0) ? "ok" : "MISSED" }')
  printf '%-58s %9sx  (target > 1x)   %s\n' "llvm-readobj time / qentra-lang dump time" "$r" "$verdict"
fi
if [ -n "$windres_ms" ]; then
  r=$(ratio "$windres_ms" "$merge_ms")
  verdict=$(awk -v r="$r" 'BEGIN { print (r >= 20.0) ? "ok" : "MISSED" }')
  printf '%-58s %9sx  (target >= 20x) %s\n' "windres+ld time / qentra-lang merge time" "$r" "$verdict"
fi
