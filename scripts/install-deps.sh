#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Does nothing when all of them are present; safe to run any number of times.
#   --win32   instead: the MinGW-w64 cross compiler, GoogleTest's sources and Wine for the
#             32-bit Windows build of scripts/test-win32.sh (adds the i386 architecture)
set -euo pipefail

packages=(
    cmake g++ ninja-build pkg-config git
    qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
    libcurl4-openssl-dev libssl-dev openssl libidn2-dev
    libpcre2-dev
    libsimdjson-dev
    libgtest-dev libgmock-dev
    libcpp-httplib-dev libpng-dev libjpeg-dev
    libbenchmark-dev
    clang-14 libclang-rt-14-dev clang-format-14
    fonts-wqy-microhei fonts-noto-color-emoji
    xvfb xdotool imagemagick x11-utils
    desktop-file-utils appstream lintian dpkg-dev file librsvg2-bin
    gnuplot-nox
    nodejs
)

if [ "${1:-}" = "--win32" ]; then
    packages=(cmake ninja-build gcc-mingw-w64-i686 g++-mingw-w64-i686 mingw-w64-i686-dev googletest wine wine32:i386)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node may come from outside Debian on a developer machine; any node on PATH will do.
if command -v node >/dev/null 2>&1; then
    missing=("${missing[@]/nodejs/}")
fi
missing=($(printf '%s\n' "${missing[@]}" | sed '/^$/d'))

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
