#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release mode into
# build-bench/ (the "bench" preset), runs them and the comparison with the
# reference tools (bench/anchors.sh), and prints the tables.
# The whole output is also kept in build-bench/bench-results.txt.
# Arguments go to the benchmark program (for example
# --benchmark_filter=read_dll); QENTRA_BENCH_SIZES and QENTRA_BENCH_REPS
# change the sizes and repetitions.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# The anchor tools are only needed here, not for the build or the tests.
"$root/scripts/install-deps.sh" binutils-mingw-w64-i686 cpp gettext libxml2-utils python3
cmake --preset bench
cmake --build --preset bench -j"$(nproc)" --target qentra-bench qentra-lang qentra-alloc-count
{
  echo "Benchmarks on $(nproc) cores, $(date -u "+%Y-%m-%d %H:%M UTC"), load average before the run: $(cut -d" " -f1-3 /proc/loadavg)"
  build-bench/qentra-bench "$@"
  "$root/bench/anchors.sh" "$root/build-bench"
} 2>&1 | tee build-bench/bench-results.txt
