# Sourced by the scripts that run the window headless. start_xvfb starts a private Xvfb on the
# first free display number, exports DISPLAY and sets xvfb_pid; the caller stops it.
start_xvfb() {
    local number=99
    while [ -e "/tmp/.X11-unix/X${number}" ] || [ -e "/tmp/.X${number}-lock" ]; do
        number=$((number + 1))
    done
    export DISPLAY=":${number}"
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start on $DISPLAY" >&2
    return 1
}
