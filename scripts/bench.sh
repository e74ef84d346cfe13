#!/usr/bin/env bash
# Builds the benchmarks optimised, without sanitizers, and runs every one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKM_TESTS=OFF -DKM_BENCHMARKS=ON >/dev/null
cmake --build build/bench -j"$(nproc)" >/dev/null
# The store's benchmark reaches a shared score directory of its own through
# the test preload, as the store's tests do; the others take no notice of it.
preload=$(pwd)/build/bench/tests/libtest_preload.so
for b in build/bench/bin/*_bench*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    LD_PRELOAD=$preload "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
