#!/usr/bin/env bash
# Installs what is missing, builds the program and opens its window. Without a display the
# window runs under Xvfb; a screenshot of it is saved and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}" ]; then
    exec build/quvarin
fi

shot="$PWD/build/screenshots/run.png"
bash scripts/screenshot.sh "$shot" "Quvarin" build/quvarin
