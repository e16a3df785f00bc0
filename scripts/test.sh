#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exit code = result.
#   scripts/test.sh              the normal build in build/
#   scripts/test.sh --sanitize   every test once more under ASan + UBSan, window included, in build-asan/
#   scripts/test.sh --tsan       the tests that need no Qt under ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
# The tests speak to servers on loopback; a proxy set for this machine must not take their
# requests (the proxy tests set their own).
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY
case "${1:-}" in
--sanitize)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUVARIN_SANITIZE=ON -DQUVARIN_GUI=ON
    cmake --build build-asan -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
--tsan)
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUVARIN_SANITIZE_THREAD=ON -DQUVARIN_GUI=OFF
    cmake --build build-tsan -j "$jobs"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizer/tsan.supp"
    # The libraries' tests and the search logic with its recording controls.
    for dir in text web textaccess search reliability; do
        ctest --test-dir "build-tsan/tests/$dir" --output-on-failure -j "$jobs"
    done
    ;;
"")
    cmake -S . -B build -G Ninja -DQUVARIN_GUI=ON
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs"
    ;;
*)
    echo "usage: scripts/test.sh [--sanitize | --tsan]" >&2
    exit 2
    ;;
esac
