#!/usr/bin/env bash
# Checks the .debs that scripts/package.sh made: lintian finds no error; unpacked into a
# temporary root (dpkg -x), the desktop entry and metainfo pass their validators, and the
# installed program, started there under a private Xvfb against the installed demo service,
# shows its window (with the window class its desktop entry names) and fills the results list
# after a search typed into it.
# Usage: check-package.sh [PACKAGE-FOLDER]   (default build-package/)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-package}
# The installed program talks to the demo service on loopback, never through this machine's proxy.
unset http_proxy https_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY NO_PROXY

fail() { echo "check-package: $*" >&2; exit 1; }
for tool in lintian dpkg desktop-file-validate appstreamcli Xvfb xdotool xprop xdpyinfo; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
program_deb=$(ls "$folder"/quvarin_*.deb 2>/dev/null | head -n 1)
demo_deb=$(ls "$folder"/quvarin-demo_*.deb 2>/dev/null | head -n 1)
[ -n "$program_deb" ] && [ -n "$demo_deb" ] || fail "no quvarin and quvarin-demo packages in $folder/"

source scripts/xvfb_display.sh
source scripts/demo_service.sh
work=$(mktemp -d)
root=$work/root
xvfb_pid="" demo_pid="" demo_log="" app_pid=""
cleanup() {
    for pid in "$app_pid" "$demo_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
    [ -n "$demo_log" ] && rm -f "$demo_log"
    true
}
trap cleanup EXIT

echo "check-package: lintian"
lintian_status=0
lintian --fail-on error "$program_deb" "$demo_deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors (exit status $lintian_status)"

# Library dependencies come from dpkg-shlibdeps; the fonts are named by the build.
depends=$(dpkg-deb -f "$program_deb" Depends)
for wanted in libqt6widgets6 libcurl4 fonts-wqy-microhei qt6-translations-l10n; do
    case ", $depends," in *", $wanted"[\ ,]*) ;; *) fail "Depends lacks $wanted: $depends" ;; esac
done
[ "$(dpkg-deb -f "$program_deb" Recommends)" = "fonts-noto-color-emoji" ] || fail "Recommends is not the emoji font"

dpkg -x "$program_deb" "$root"
dpkg -x "$demo_deb" "$root"
desktop=$(ls "$root"/usr/share/applications/*.desktop)
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $(basename "$desktop")"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused $(basename "$metainfo")"

program=$root/usr/bin/quvarin
missing=$(ldd "$program" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries missing for the installed program: $missing"
"$program" --version | grep -q '^quvarin 1\.0$' || fail "the installed program's --version"

start_demo "$root/usr/bin/quvarin-demo-service"
point_at_demo
start_xvfb
app_log=$work/program.log
QT_LOGGING_RULES="quvarin.*=true" "$program" >"$app_log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Quvarin" | head -n 1 || true)
[ -n "$window" ] || { cat "$app_log" >&2; fail "the installed program's window did not appear"; }
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
expected_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ "$wm_class" = "$expected_class" ] || fail "window class '$wm_class', the desktop entry says '$expected_class'"
echo "check-package: window $window up, class $wm_class"

# The search box and the search button, in client coordinates of the window's layout.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 157))" "$((Y + 28))" click 1
xdotool key ctrl+a
xdotool type --delay 20 "星辰"
xdotool mousemove "$((X + 352))" "$((Y + 27))" click 1

rows=""
for _ in $(seq 300); do
    rows=$(grep -o '超级列表框1: [1-9][0-9]* rows' "$app_log" | head -n 1 || true)
    [ -n "$rows" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$rows" ] || { cat "$app_log" >&2; fail "no search results reached the list within 30 s"; }
echo "check-package: search filled the list ($rows)"
kill "$app_pid"
wait "$app_pid" || fail "the program did not exit cleanly when told to stop"
app_pid=""
echo "check-package: $(basename "$program_deb") and $(basename "$demo_deb") pass"
