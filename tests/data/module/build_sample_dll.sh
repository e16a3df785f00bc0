#!/usr/bin/env bash
# Rebuilds sample.dll and its objdump listing from sample_dll.c with Debian's i686 MinGW
# (apt-get install gcc-mingw-w64-i686). Only needed when the source changes.
set -euo pipefail
cd "$(dirname "$0")"
i686-w64-mingw32-gcc -Os -s -shared -nostdlib -fno-asynchronous-unwind-tables \
    -Wl,--entry,_DllMain@12 -Wl,--image-base,0x10000000 -Wl,--dynamicbase -Wl,--no-insert-timestamp \
    -Wl,--kill-at -o sample.dll sample_dll.c -lkernel32
i686-w64-mingw32-objdump -h -p sample.dll > sample.dll.objdump.txt
