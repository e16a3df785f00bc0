#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format makes of it.
#   scripts/check-format.sh          lists the files that differ
#   scripts/check-format.sh --fix    rewrites them in place
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null 2>&1 || format=clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h')

if [ "${1:-}" = "--fix" ]; then
    "$format" -i "${files[@]}"
    exit 0
fi

differ=()
for f in "${files[@]}"; do
    "$format" "$f" | cmp -s - "$f" || differ+=("$f")
done
if [ ${#differ[@]} -gt 0 ]; then
    echo "check-format: ${#differ[@]} files differ from .clang-format (scripts/check-format.sh --fix):" >&2
    printf '    %s\n' "${differ[@]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"
