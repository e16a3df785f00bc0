#!/usr/bin/env bash
# A build option that names missing data stops the configuration with a message that names it.
# Usage: check_configure_errors.sh SOURCE-DIR BUILD-DIR
set -euo pipefail

source=$1 build=$2
work=$(mktemp -d "$build/configure-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

missing=$work/no-such-skin.dll
if cmake -S "$source" -B "$work/build" -G Ninja -DQUVARIN_GUI=OFF -DQUVARIN_TESTS=OFF \
    "-DQUVARIN_SKIN_DLL=$missing" >"$work/log" 2>&1; then
    echo "check_configure_errors: a missing QUVARIN_SKIN_DLL was accepted" >&2
    exit 1
fi
grep -q "QUVARIN_SKIN_DLL names no file" "$work/log" || { cat "$work/log" >&2; exit 1; }
grep -q "no-such-skin.dll" "$work/log" || { cat "$work/log" >&2; exit 1; }
echo "check_configure_errors: refused as expected"
