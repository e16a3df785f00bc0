#!/usr/bin/env bash
# Builds in Release, writes the seeded inputs, runs our benchmarks and the peers in the same
# invocation and prints one table with the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUVARIN_BENCH=ON -DQUVARIN_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"

out=build-bench/results
inputs=build-bench/inputs
mkdir -p "$out" "$inputs"
./build-bench/bench/write_inputs "$inputs"
export QUVARIN_BENCH_INPUTS="$PWD/$inputs"

: > "$out/peers.txt"
node bench/peers/search_pipeline.js "$inputs/search_answer.json" 30 >> "$out/peers.txt"
node bench/peers/link_pattern.js "$inputs/detail_page.html" page 20 >> "$out/peers.txt"
node bench/peers/link_pattern.js "$inputs/single_line_page.html" line 5 >> "$out/peers.txt"

for program in build-bench/bench/*_bench; do
    name=$(basename "$program")
    echo "bench: $name" >&2
    "$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=json > "$out/$name.json"
done
for program in build-bench/bench/*_probe; do
    [ -x "$program" ] || continue
    "$program" >> "$out/peers.txt"
done

node bench/report.js "$out"
