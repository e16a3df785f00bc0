#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR) and checks what landed there: the program
# runs, the desktop entry and the AppStream metainfo pass their validators, the icons have their
# sizes, and the demo service is a component of its own.
# Usage: check_install.sh BUILD-DIR APP-ID
set -euo pipefail

build=$1 id=$2
fail() { echo "check_install: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

install_into() { # ROOT [COMPONENT]
    local args=(--install "$build" --prefix /usr)
    [ -n "${2:-}" ] && args+=(--component "$2")
    DESTDIR="$1" cmake "${args[@]}" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install failed"; }
}

root=$work/all
install_into "$root"
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
for file in usr/bin/quvarin usr/bin/quvarin-demo-service "${desktop#"$root"/}" "${metainfo#"$root"/}" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" usr/share/doc/quvarin/copyright usr/share/doc/quvarin/changelog.gz \
    usr/share/man/man1/quvarin.1.gz usr/share/man/man1/quvarin-demo-service.1.gz; do
    [ -f "$root/$file" ] || fail "not installed: /$file"
done

desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused $metainfo"

field() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(field Name)" = "Quvarin采集器" ] || fail "Name is '$(field Name)'"
[ -n "$(field GenericName)" ] || fail "no GenericName"
case ";$(field Categories)" in *";Network;"*) ;; *) fail "Categories lack Network: $(field Categories)" ;; esac
[ "$(field Icon)" = "$id" ] || fail "Icon is '$(field Icon)', not $id"
[ -x "$root/usr/bin/$(field Exec)" ] || fail "Exec '$(field Exec)' is not an installed program"
# Qt names the X11 window class after the application name, which --version prints first.
version=$("$root/usr/bin/quvarin" --version) || fail "the installed program refused --version"
[ "$(field StartupWMClass)" = "${version%% *}" ] ||
    fail "StartupWMClass '$(field StartupWMClass)' is not the window class '${version%% *}'"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launches no $id.desktop"
grep -q '<release version="1.0"' "$metainfo" || fail "metainfo has no release 1.0"

# The PNG header holds width and height as big-endian numbers at bytes 16 to 23.
for size in 48 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || fail "no ${size}px icon"
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
done

install_into "$work/program" program
[ -f "$work/program/usr/bin/quvarin" ] || fail "the program component lacks the program"
[ ! -e "$work/program/usr/bin/quvarin-demo-service" ] || fail "the program component holds the demo service"
install_into "$work/demo" demo
[ -f "$work/demo/usr/bin/quvarin-demo-service" ] || fail "the demo component lacks the demo service"
[ ! -e "$work/demo/usr/bin/quvarin" ] || fail "the demo component holds the program"
echo "check_install: all installed files check out"
