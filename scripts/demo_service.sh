# Sourced by the scripts that run the window against the demo service. start_demo BINARY [PORT]
# starts it on 127.0.0.1 (a free port by default), waits for its address and sets demo_pid,
# demo_base and demo_log; the caller stops it. point_at_demo exports the program's settings.
start_demo() {
    demo_log=$(mktemp)
    "$1" "${2:-0}" >"$demo_log" 2>&1 &
    demo_pid=$!
    demo_base=""
    for _ in $(seq 100); do
        demo_base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$demo_log" | head -n 1 || true)
        [ -n "$demo_base" ] && return 0
        kill -0 "$demo_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$demo_log" >&2
    echo "the demo service did not start" >&2
    return 1
}

point_at_demo() {
    export QUVARIN_SERVICE_BASE="$demo_base"
    export QUVARIN_COUNTER_HOST="${demo_base#http://}"
    export QUVARIN_INVITE_URL="$demo_base/invite"
}
