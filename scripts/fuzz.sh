#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each of them for the given
# number of minutes (default 1), all at once. New crash inputs land in a findings folder that
# is printed at the end; copy each one into tests/fuzz/corpus/<target>/ once it is fixed.
#   scripts/fuzz.sh [minutes] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-1}"
shift || true
case "$minutes" in
    ''|*[!0-9]*|0) echo "fuzz.sh: minutes must be a whole number of at least 1" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVARIN_FUZZ=ON -DQUVARIN_GUI=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz --target quvarin_fuzz_targets -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for exe in build-fuzz/tests/fuzz/*_fuzz; do
        if [ -x "$exe" ]; then
            targets+=("$(basename "$exe" _fuzz)")
        fi
    done
fi

findings="$PWD/build-fuzz/findings/$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$findings"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1

pids=()
for t in "${targets[@]}"; do
    exe="build-fuzz/tests/fuzz/${t}_fuzz"
    [ -x "$exe" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
    mkdir -p "$findings/$t/crashes" "$findings/$t/corpus"
    # New interesting inputs go to the findings corpus; the kept inputs are only read.
    "$exe" -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$findings/$t/crashes/" \
        "$findings/$t/corpus" "tests/fuzz/corpus/$t" >"$findings/$t/log.txt" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!pids[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$findings/$t/log.txt" | awk '{print $2}')
        echo "fuzz.sh: $t ran ${minutes} min, ${runs:-?} inputs, no crash"
    else
        echo "fuzz.sh: $t FOUND A CRASH, see $findings/$t/log.txt; inputs:"
        ls -1 "$findings/$t/crashes/" | sed "s|^|    $findings/$t/crashes/|"
        status=1
    fi
done
echo "fuzz.sh: findings in $findings"
exit $status
