#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Does nothing when all of them are present; safe to run any number of times.
set -euo pipefail

packages=(
    cmake g++ ninja-build pkg-config git
    qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
    libcurl4-openssl-dev libssl-dev openssl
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
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
