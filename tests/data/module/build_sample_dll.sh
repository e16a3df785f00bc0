#!/usr/bin/env bash
# Rebuilds sample.dll and forwarder.dll and their objdump listings from their sources with
# Debian's i686 MinGW (apt-get install gcc-mingw-w64-i686). Only needed when a source changes.
set -euo pipefail
cd "$(dirname "$0")"
flags=(-Os -s -shared -nostdlib -fno-asynchronous-unwind-tables
    -Wl,--image-base,0x10000000 -Wl,--dynamicbase -Wl,--no-insert-timestamp)
i686-w64-mingw32-gcc "${flags[@]}" -Wl,--entry,_DllMain@12 -Wl,--kill-at \
    -o sample.dll sample_dll.c -lkernel32
i686-w64-mingw32-objdump -h -p sample.dll > sample.dll.objdump.txt
i686-w64-mingw32-gcc "${flags[@]}" -Wl,--entry,0 -o forwarder.dll forwarder_dll.c forwarder_dll.def
i686-w64-mingw32-objdump -h -p forwarder.dll > forwarder.dll.objdump.txt
