#!/usr/bin/env bash
# Rebuilds sample.dll and forwarder.dll and their objdump listings from their sources with
# Debian's i686 MinGW (apt-get install gcc-mingw-w64-i686). Only needed when a source changes.
# started.dll and skin_sample.dll are built by the 32-bit Windows build (CMakeLists.txt here,
# scripts/test-win32.sh); `--windows DIR` builds them into DIR the same way.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--windows" ]; then
    out=$(realpath -m "${2:?an output directory}")
    mkdir -p "$out"
    i686-w64-mingw32-dlltool -k -d ws2_32_ordinals.def -l "$out/libws2_32_ordinals.a"
    i686-w64-mingw32-g++-posix -std=c++20 -O2 -shared -static -Wl,--kill-at \
        -Wl,--image-base,0x62000000 -o "$out/started.dll" started_dll.cpp started_dll.def "$out/libws2_32_ordinals.a"
    i686-w64-mingw32-gcc-posix -O2 -shared -static -Wl,--kill-at -Wl,--image-base,0x63000000 \
        -o "$out/skin_sample.dll" skin_sample_dll.c
    exit 0
fi
flags=(-Os -s -shared -nostdlib -fno-asynchronous-unwind-tables
    -Wl,--image-base,0x10000000 -Wl,--dynamicbase -Wl,--no-insert-timestamp)
i686-w64-mingw32-gcc "${flags[@]}" -Wl,--entry,_DllMain@12 -Wl,--kill-at \
    -o sample.dll sample_dll.c -lkernel32
i686-w64-mingw32-objdump -h -p sample.dll > sample.dll.objdump.txt
i686-w64-mingw32-gcc "${flags[@]}" -Wl,--entry,0 -o forwarder.dll forwarder_dll.c forwarder_dll.def
i686-w64-mingw32-objdump -h -p forwarder.dll > forwarder.dll.objdump.txt
