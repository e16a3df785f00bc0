#pragma once

#include <cstdint>

#include "gb18030_tables.h"

// GB18030's byte structure: which bytes lead, which may follow, and the code point of a
// two-byte or four-byte code. Every reader of GB18030 bytes steps by these rules.
namespace text {

// A lead byte starts a two- or four-byte code; 0x80 and 0xFF are single characters.
constexpr bool IsLeadByte(unsigned b)
{
    return b >= 0x81 && b <= 0xFE;
}
// The second byte of a two-byte code.
constexpr bool IsPairTrail(unsigned b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
}
// The second (and fourth) byte of a four-byte code.
constexpr bool IsFourByteDigit(unsigned b)
{
    return b >= 0x30 && b <= 0x39;
}

// The code point of a two-byte code (a lead byte, a second byte from 0x40 to 0xFE), 0 when it
// has none.
inline char32_t DecodePair(const Gb18030Tables& tables, unsigned lead, unsigned trail)
{
    return tables.fromDouble[lead - 0x81][trail - 0x40];
}

// The code point of four bytes, 0 when they are no valid four-byte code.
inline char32_t DecodeFourBytes(const Gb18030Tables& tables, unsigned b1, unsigned b2, unsigned b3, unsigned b4)
{
    if (!IsLeadByte(b1) || !IsFourByteDigit(b2) || !IsLeadByte(b3) || !IsFourByteDigit(b4)) {
        return 0;
    }
    const std::uint32_t linear = (((b1 - 0x81u) * 10 + (b2 - 0x30u)) * 126 + (b3 - 0x81u)) * 10 + (b4 - 0x30u);
    if (linear < kGbFourByteCodes) {
        return tables.fromFour[linear];
    }
    if (linear >= kGbSupplementaryBase && linear - kGbSupplementaryBase < 0x100000) {
        return 0x10000 + (linear - kGbSupplementaryBase);
    }
    return 0;
}

} // namespace text
