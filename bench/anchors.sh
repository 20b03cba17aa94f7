#!/usr/bin/env bash
# The comparison table: qentra-lang beside a reference tool on the same
# generated 65,536-string module, in paired whole-process runs
# (bench/paired.py: one warm-up pair, then A B A B ..., the CPU time of each
# run as the kernel accounts it, the ratio pair by pair, medians printed).
#   dump                         vs  cat of the module (and the start-up
#                                    alone, --version, against the same)
#   merge module onto itself     vs  windres + ld building the same strings
#   stats x.po                   vs  msgfmt --check
#   stats x.xlf                  vs  xmllint --noout
#   write a PO (module + translation -> .po)  vs  msgcat of that PO
#   PO update: merge NEW.dll OLD.po -o NEW.po (one string in eight changed)
#                                vs  msgmerge --previous OLD.po NEW.pot
# Then the peak memory and the allocation count of the merge.
# A missing reference tool fails the script: a row without its reference
# compares nothing.
# Usage: bench/anchors.sh [BUILD_DIR]   (default: build-bench beside bench/)
# QENTRA_ANCHOR_RUNS: pairs per row (default 7; the windres row takes 3 s a run
# and uses at most 5). QENTRA_PO_UPDATE_RUNS: pairs of the PO update row
# (default 1: msgmerge's fuzzy matching takes over a minute and a half a run).
# QENTRA_PO_UPDATE_OPTIONS: extra options for the PO update's merge (for
# example the one that turns fuzzy matching on).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build-bench}" && pwd)"
bench="$build/qentra-bench"
lang="$build/qentra-lang"
counter="$build/bench/qentra-alloc-count.so"
runs="${QENTRA_ANCHOR_RUNS:-7}"
windres_runs=$(( runs < 5 ? runs : 5 ))
po_update_runs="${QENTRA_PO_UPDATE_RUNS:-1}"
for exe in "$bench" "$lang" "$counter"; do
  [ -e "$exe" ] || { echo "missing $exe: build the targets qentra-bench, qentra-lang and qentra-alloc-count first" >&2; exit 1; }
done
for tool in i686-w64-mingw32-windres i686-w64-mingw32-ld cpp msgfmt msgcat msgmerge xmllint python3; do
  command -v "$tool" >/dev/null || { echo "missing reference tool $tool (see scripts/bench.sh for the packages)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate "$work" 65536
cd "$work"
module_bytes=$(stat -c %s source.dll)

# The interchange inputs, made by the program itself from the generated module.
"$lang" merge source.dll dest.dll -o x.po
"$lang" merge source.dll dest.dll -o x.xlf
"$lang" merge source.dll dest.dll -o OLD.po
# NEW.dll: the source module with one string in eight changed.
"$lang" dump source.dll | python3 -c '
import sys
out = [b"\xff\xfe"]
for n, line in enumerate(sys.stdin.buffer.read().decode("utf-8").split("\n")):
    if "\t" not in line:
        continue
    ident, text = line.split("\t", 1)
    if ident in ("7000", "7001"):
        continue
    if n % 8 == 3:
        text += " (changed)"
    out.append((ident + "\t" + text + "\t\r\n").encode("utf-16-le"))
sys.stdout.buffer.write(b"".join(out))' > new.txt
"$lang" merge source.dll new.txt -o NEW.dll --lang-id 1033 --lang-name English
"$lang" merge NEW.dll -o NEW.pot

# windres reads the script through a C preprocessor; cpp serves where the
# cross compiler is not installed.
cat > windres-ld.sh <<EOF
#!/bin/sh
i686-w64-mingw32-windres --preprocessor=cpp "$work/source.rc" -O coff -o "$work/res.o" &&
  exec i686-w64-mingw32-ld -shared --entry=0 -o "$work/windres.dll" "$work/res.o"
EOF
chmod +x windres-ld.sh
./windres-ld.sh
# Both builds must hold the same strings, or the comparison is meaningless.
"$lang" merge source.dll source.dll -o merged.dll
if ! "$lang" dump windres.dll | cmp -s - <("$lang" dump merged.dll); then
  echo "windres.dll and merged.dll hold different strings: the merge row compares nothing" >&2
  exit 1
fi

paired() { python3 "$root/bench/paired.py" "$@"; }

printf '\n== qentra-lang beside the reference tools (65,536 string IDs, module of %s bytes; CPU ms, medians of paired runs) ==\n' "$module_bytes"
printf '%-34s %9s %9s %8s %8s %7s\n' "work" "ours" "reference" "ratio" "goal" "verdict"
paired "dump" 3 "$runs" -- "$lang" dump source.dll --vs cat source.dll
# What of the dump is the program's start-up alone (the loader, QtCore and
# the libraries it brings), against the same cat: the floor of the row above.
paired "  start-up only (--version)" - "$runs" -- "$lang" --version --vs cat source.dll
paired "merge module onto itself -> DLL" 0.015 "$windres_runs" -- "$lang" merge source.dll source.dll -o merged.dll \
  --vs ./windres-ld.sh
paired "read a PO (stats x.po)" 0.5 "$runs" -- "$lang" stats x.po --vs msgfmt --check -o /dev/null x.po
paired "read an XLIFF (stats x.xlf)" 0.5 "$runs" -- "$lang" stats x.xlf --vs xmllint --noout x.xlf
paired "write a PO (merge -> .po)" 0.25 "$runs" -- "$lang" merge source.dll dest.dll -o out.po \
  --vs msgcat x.po -o msgcat.po
# shellcheck disable=SC2086 # the options are words on purpose
paired "PO update (1 in 8 changed)" - "$po_update_runs" -- "$lang" merge NEW.dll OLD.po -o NEW.po ${QENTRA_PO_UPDATE_OPTIONS:-} \
  --vs msgmerge --previous -o msgmerge.po OLD.po NEW.pot

# Peak memory of the merge as the kernel accounts it (largest resident set),
# against three times the module's size, and the allocations it makes.
peak_kb=$(python3 -c '
import os, subprocess, sys
p = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL)
_, status, usage = os.wait4(p.pid, 0)
print(usage.ru_maxrss if status == 0 else -1)' "$lang" merge source.dll source.dll -o merged.dll)
QENTRA_ALLOC_COUNT_FILE="$work/allocations.txt" LD_PRELOAD="$counter" "$lang" merge source.dll source.dll -o merged.dll
read -r _ allocations _ allocated < "$work/allocations.txt"
printf '\n== merge module onto itself: memory ==\n'
awk -v kb="$peak_kb" -v module="$module_bytes" -v n="$allocations" -v bytes="$allocated" 'BEGIN {
  mb = kb * 1024 / 1e6; goal = 3 * module / 1e6;
  printf "peak resident memory   %8.1f MB   goal <= %.1f MB (3x the module)   %s\n", mb, goal, (kb > 0 && mb <= goal) ? "ok" : "MISSED";
  printf "allocations            %8d      (%.1f MB asked for in all)\n", n, bytes / 1e6 }'
