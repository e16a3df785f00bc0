#!/usr/bin/env bash
# Builds the module library and its tests for 32-bit Windows in build-win32/ and runs them under
# Wine, in a Wine prefix of their own inside the build dir, without a display. Exit code = result.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --win32

jobs=$(nproc)
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
cmake --build build-win32 -j "$jobs"

unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$PWD/build-win32/wine-prefix"
export WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko: their installers would ask through a window.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix's server is ours alone; it goes when the tests are done.
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init
ctest --test-dir build-win32 --output-on-failure -j "$jobs"
