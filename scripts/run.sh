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

log=$(mktemp)
build/demo/quvarin-demo-service "${QUVARIN_DEMO_PORT:-0}" >"$log" 2>&1 &
demo_pid=$!
trap 'kill "$demo_pid" 2>/dev/null; wait "$demo_pid" 2>/dev/null; rm -f "$log"' EXIT

base=""
for _ in $(seq 100); do
    base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$log" | head -n 1 || true)
    [ -n "$base" ] && break
    kill -0 "$demo_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$base" ] || { echo "run: the demo service did not start" >&2; exit 1; }
echo "run: demo service at $base"

export QUVARIN_SERVICE_BASE="$base"
export QUVARIN_COUNTER_HOST="${base#http://}"
export QUVARIN_INVITE_URL="$base/invite"

if [ -n "${DISPLAY:-}" ]; then
    build/quvarin
else
    bash scripts/drive_window.sh build/quvarin build/screenshots
fi
