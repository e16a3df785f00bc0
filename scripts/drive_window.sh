#!/usr/bin/env bash
# Runs the program under a private Xvfb and uses it as a person would: types a keyword,
# clicks the search button, picks the first hit, and saves a screenshot after each step.
# Usage: drive_window.sh PROGRAM SCREENSHOT-FOLDER
set -euo pipefail

program=$1 shots=$2
mkdir -p "$shots"

source "$(dirname "$0")/xvfb_display.sh"
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    true
}
trap cleanup EXIT
start_xvfb

"$program" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Quvarin" | head -n 1)
[ -n "$window" ] || { echo "drive: the window did not appear" >&2; exit 1; }

# Client coordinates of the controls, from the window's own layout.
eval "$(xdotool getwindowgeometry --shell "$window")"
click() { xdotool mousemove "$((X + $1))" "$((Y + $2))" click 1; }
shot() {
    sleep "$2" # give the window time to fetch and paint; this is a demo, not a test
    import -window "$window" "$shots/$1.png"
    echo "$shots/$1.png"
}

shot startup 1.5
click 157 28                     # 编辑框1
xdotool key ctrl+a
xdotool type --delay 40 "江湖" # its hits have three links each
click 352 27                     # 按钮1
shot results 2
click 320 93                     # first row of 超级列表框1
shot detail 2
click 200 420                    # first row of 超级列表框2: copies the link
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
