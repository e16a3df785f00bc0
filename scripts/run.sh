#!/usr/bin/env bash
# Installs what is missing, builds the program and the demo service, starts the service on
# 127.0.0.1 and opens the window against it; the service stops when the window closes.
# Without a display, both run under Xvfb: the script searches once, opens the first hit,
# saves screenshots, prints their paths and exits 0.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DQUVARIN_GUI=ON >/dev/null
cmake --build build -j "$(nproc)" --target quvarin quvarin-demo-service

source scripts/demo_service.sh
demo_pid="" demo_log=""
stop_demo() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null && wait "$demo_pid" 2>/dev/null
    [ -n "$demo_log" ] && rm -f "$demo_log"
    true
}
trap stop_demo EXIT
start_demo build/demo/quvarin-demo-service "${QUVARIN_DEMO_PORT:-0}"
echo "run: demo service at $demo_base"
point_at_demo

if [ -n "${DISPLAY:-}" ]; then
    build/quvarin
else
    bash scripts/drive_window.sh build/quvarin build/screenshots
fi
