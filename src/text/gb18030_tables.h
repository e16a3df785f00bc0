#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Lookup tables between Unicode and GB18030, built once from glibc's converter so that every
// conversion gives exactly iconv's bytes without paying for an iconv call per character. The one
// exception: the 24 private-use code points glibc refuses, because the two-byte codes GB18030-2005
// gave them now belong to standard characters, get four-byte codes that glibc reads as nothing
// (see docs/text.md).
namespace text {

struct Gb18030Tables
{
    // BMP code point -> GB18030 bytes packed big-endian: two-byte codes are below 0x10000,
    // four-byte codes are full 32-bit values; 0 means no mapping: surrogates and ASCII.
    std::uint32_t fromBmp[0x10000];
    // Two-byte code (lead 0x81..0xFE, trail 0x40..0xFE) -> code point, 0 when invalid.
    char32_t fromDouble[126][191];
    // The same codes -> their UTF-8 bytes in the low three bytes (first byte lowest) and the
    // count in the top byte; 0 for invalid codes and codes of supplementary characters.
    std::uint32_t doubleUtf8[126][191];
    // Four-byte code of linear index 0..39419 (the BMP range) and the six after it -> code point,
    // 0 when invalid.
    char32_t fromFour[39426];
    // The few supplementary code points that map to two-byte codes instead of the four-byte
    // range, sorted by code point.
    std::vector<std::pair<char32_t, std::uint16_t>> supplementaryDoubles;
};

// Built on first use; safe to call from any thread.
const Gb18030Tables& GetGb18030Tables();

// Linear index of a four-byte GB18030 code whose supplementary range starts at 189000.
inline constexpr std::uint32_t kGbSupplementaryBase = 189000;
// Four-byte codes below the supplementary range that fromFour holds.
inline constexpr std::uint32_t kGbFourByteCodes = 39426;

} // namespace text
