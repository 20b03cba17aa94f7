#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer) into build-fuzz/ and fuzzes each for a while.
#
#   scripts/fuzz.sh [--large] [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); TARGET names such as langdll_read (default:
# every fuzz/corpus/<target>/). Inputs stay within 64 KB, where the fuzzer is
# fastest; --large lets them grow to 4 MB, since some faults (work that grows
# with the product of two counts in a module) only show in large inputs: run
# it now and then, not every time. The seed corpus in fuzz/corpus/<target>/ is
# copied to build-fuzz/fuzz-work/<target>/, where the inputs the fuzzer finds
# collect; crashing inputs go to build-fuzz/fuzz-artifacts/<target>/, which
# each run of that target starts empty. Copy a crashing input into
# fuzz/corpus/<target>/ once it is fixed, so the corpus test keeps it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
max_len=65536
if [ "${1:-}" = "--large" ]; then
  max_len=$((4 * 1024 * 1024))
  shift
fi
seconds="${1:-60}"
shift || true

# clang and its runtimes are needed here only, not by the normal build.
"$root/scripts/install-deps.sh" clang libclang-rt-14-dev

build="$root/build-fuzz" # the "fuzz" preset's folder
cmake --preset fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
# Leaks are faults; only those inside gettext's PO library, the reference the
# po_differential target runs, are suppressed (see the file for why).
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
summary=()
status=0
for t in "${targets[@]}"; do
  bin="$build/fuzz/fuzz_$t"
  work="$build/fuzz-work/$t"
  artifacts="$build/fuzz-artifacts/$t"
  # Crashes counted below are this run's own: none left from an earlier one.
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  # The fuzzer adds what it finds to its corpus folders: hand it a copy of
  # the seeds, never the seed folder itself.
  cp -n "fuzz/corpus/$t"/* "$work"/ 2>/dev/null || true
  seeds=$(find "$work" -maxdepth 1 -type f | wc -l)
  log="$build/fuzz-work/$t.log"
  echo "== $t: ${seconds}s, inputs up to $max_len bytes"
  set +e
  # -fork with -ignore_crashes keeps fuzzing after a crash, so one run
  # collects every crash it can find in the time given.
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len="$max_len" \
    -print_final_stats=1 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$artifacts/" "$work" >"$log" 2>&1
  set -e
  # Progress lines start with the number of executions so far ("#459460: cov: ...").
  execs=$( (grep -Eo '^#[0-9]+' "$log" || true) | tr -d '#' | sort -n | tail -1)
  execs=${execs:-0}
  crashes=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  # Corpus growth: the inputs the run started with and ended with.
  grown=$(find "$work" -maxdepth 1 -type f | wc -l)
  summary+=("$t: $execs executions, corpus $seeds -> $grown inputs, $crashes crashing inputs")
  if [ "$crashes" -gt 0 ]; then
    status=1
    find "$artifacts" -type f | sed 's/^/    /'
  fi
done
echo "== summary (${seconds}s per target)"
printf '  %s\n' "${summary[@]}"
exit $status
