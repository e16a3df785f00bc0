#!/usr/bin/env bash
# Runs a command on a private Xvfb with Qt's X11 platform; stops the server by its PID.
set -euo pipefail
source "$(dirname "$0")/../../scripts/xvfb_display.sh"
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT
start_xvfb
QT_QPA_PLATFORM=xcb "$@"
