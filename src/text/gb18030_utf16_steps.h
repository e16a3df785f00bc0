#pragma once

#include <cstddef>
#include <cstdint>

#include "gb18030_utf16.h"

// The decoder's fast steps: ASCII and two-byte BMP characters sixteen bytes at a time, with SSE2
// lookups or AVX2 gathers. They stop before the first character their pair table leaves to the
// reference loop (gb18030_utf16.cpp), which gives the same units and checkpoints.
namespace text {

// Where the decoder stands: bytes read and units written.
struct DecodeCursor
{
    std::size_t b = 0;
    std::size_t i = 0;
};

// Takes what it can from `at` on while 32 bytes remain, the way `steps` names (Fastest: AVX2
// where the processor has it, else SSE2); a build without SSE2 takes nothing.
void FastSteps(DecodeSteps steps, const unsigned char* bytes, std::size_t size, char16_t* units,
               std::uint32_t* checkpoints, DecodeCursor& at);

} // namespace text
