#!/usr/bin/env bash
# Builds in Release, writes the seeded inputs, runs our benchmarks and the peers in the same
# invocation and prints one table with the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Tests on: the fault table of tests/reliability is measured in this Release build too.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUVARIN_BENCH=ON -DQUVARIN_TESTS=ON -DQUVARIN_GUI=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target quvarin_benchmarks

# The window's benchmarks paint on a real X server: a private Xvfb unless a display is there.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    display_number=99
    while [ -e "/tmp/.X11-unix/X${display_number}" ] || [ -e "/tmp/.X${display_number}-lock" ]; do
        display_number=$((display_number + 1))
    done
    Xvfb ":${display_number}" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true' EXIT
    export DISPLAY=":${display_number}"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
fi
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

out=build-bench/results
inputs=build-bench/inputs
mkdir -p "$out" "$inputs"
./build-bench/bench/write_inputs "$inputs"
export QUVARIN_BENCH_INPUTS="$PWD/$inputs"

: > "$out/peers.txt"
rm -rf "$out"/pass* "$out"/*.json
# Two passes of both sides: this machine's speed drifts over minutes, so each figure is the
# lower of its two medians, ours and the peers' alike.
for pass in 1 2; do
    mkdir -p "$out/pass$pass"
    node bench/peers/search_pipeline.js "$inputs/search_answer.json" 30 >> "$out/pass$pass/peers.txt"
    node bench/peers/search_pipeline.js "$inputs/search_answer_1000.json" 100 1000 >> "$out/pass$pass/peers.txt"
    node bench/peers/search_pipeline.js "$inputs/search_answer_100000.json" 5 100000 >> "$out/pass$pass/peers.txt"
    # The peer runs the program's own link pattern, written with the inputs.
    for page in detail_page:page single_line_page:line detail_page_utf16:page_utf16 \
        single_line_page_utf16:line_utf16 detail_page_200:size_200 detail_page_20000:size_20000; do
        node bench/peers/link_pattern.js "$inputs/link_pattern.txt" "$inputs/${page%%:*}.html" "${page#*:}" 20 \
            >> "$out/pass$pass/peers.txt"
    done
    for program in build-bench/bench/*_bench; do
        name=$(basename "$program")
        echo "bench: $name (pass $pass)" >&2
        "$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
            --benchmark_format=json > "$out/pass$pass/$name.json"
    done
done
for program in build-bench/bench/*_probe; do
    [ -x "$program" ] || continue
    echo "probe: $(basename "$program")" >&2
    "$program" >> "$out/peers.txt" || echo "probe: $(basename "$program") failed" >&2
done
# The fault table prints its worst event-loop gap with the row's name.
echo "probe: fault table" >&2
QT_QPA_PLATFORM=offscreen build-bench/tests/reliability/reliability_window_test \
    --gtest_filter='WindowFaults.EachNetworkFaultLeavesTheWindowWorking' | grep '^ui_gap_fault_worst ' >> "$out/peers.txt" ||
    echo "probe: fault table failed" >&2

node bench/report.js "$out" | tee "$out/table.md"

# The cost curves beside the table in docs/performance.md.
gnuplot -e "pipeline='$out/pipeline_curve.dat'; links='$out/links_curve.dat'; output='$out/cost_curves.png'" \
    bench/cost_curves.gp
cp "$out/cost_curves.png" bench/cost_curves.png
echo "bench: cost curves in bench/cost_curves.png" >&2
