#!/usr/bin/env bash
# Runs a program under a private Xvfb display, waits for its window, saves a screenshot of the
# screen and prints the path. Usage: screenshot.sh OUTPUT.png WINDOW-NAME PROGRAM [ARGS...]
set -euo pipefail

out=$1 name=$2
shift 2

display_number=99
while [ -e "/tmp/.X11-unix/X${display_number}" ] || [ -e "/tmp/.X${display_number}-lock" ]; do
    display_number=$((display_number + 1))
done
display=":${display_number}"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    true
}
trap cleanup EXIT

for _ in $(seq 100); do
    DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done

DISPLAY="$display" "$@" &
app_pid=$!

if ! DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name "$name" >/dev/null; then
    echo "screenshot: no window named '$name' appeared" >&2
    exit 1
fi
# Let the window paint once before the picture is taken.
DISPLAY="$display" timeout 5 xdotool search --sync --onlyvisible --name "$name" getwindowgeometry >/dev/null
sleep 1
mkdir -p "$(dirname "$out")"
DISPLAY="$display" import -window root "$out"
echo "$out"
