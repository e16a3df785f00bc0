# Cross-compiles for 32-bit x86 Windows with Debian's MinGW-w64 (g++-mingw-w64-i686), in its
# POSIX-threads flavour: the Win32 flavour of GCC 12 has no std::mutex, which GoogleTest needs.
# The programs built run under Wine; they carry the C, C++ and threads runtimes, so they need no
# DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(QUVARIN_WINE wine)
if(QUVARIN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUVARIN_WINE}")
endif()
