#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exit code = result.
#   scripts/test.sh              the normal build in build/
#   scripts/test.sh --sanitize   the library tests once more under ASan + UBSan, in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
if [ "${1:-}" = "--sanitize" ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUVARIN_SANITIZE=ON -DQUVARIN_GUI=OFF
    cmake --build build-asan -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
else
    cmake -S . -B build -G Ninja -DQUVARIN_GUI=ON
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
fi
