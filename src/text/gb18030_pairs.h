#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A GB18030 text made only of ASCII and of two-byte characters whose second byte is high too
// (all of GB2312 and most of GBK) can be searched byte by byte: none of its ASCII bytes is then
// part of a wider character, and the bytes of each two-byte character are told apart by where
// its run of high bytes starts.
namespace text {

// Set bits of a word, without the library call std::popcount becomes where the target has no
// popcount instruction.
constexpr unsigned CountBits(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

class PairLayout
{
public:
    // False when the text holds anything else: four-byte or invalid sequences, a second byte
    // below 0x80, or the one two-byte code that stands for a character beyond U+FFFF.
    // wideLoads: 32-byte loads where the processor has them; off only to compare with 16-byte ones.
    bool Read(std::string_view gbk, bool wideLoads = true);

    // Whether the byte at `offset` starts a character (an ASCII byte or the first of a pair).
    bool StartsCharacter(std::string_view gbk, std::size_t offset) const
    {
        return static_cast<unsigned char>(gbk[offset]) < 0x80 || ((leads_[offset / 64] >> (offset % 64)) & 1) != 0;
    }

    // How many characters come before byte `offset` (a character start): ECMAScript's index.
    std::size_t CharactersBefore(std::size_t offset) const
    {
        const std::uint64_t below = (std::uint64_t{1} << (offset % 64)) - 1;
        return offset - leadsBefore_[offset / 64] - CountBits(leads_[offset / 64] & below);
    }

private:
    // Bit k of word w: byte 64 w + k starts a two-byte character.
    std::vector<std::uint64_t> leads_;
    // leadsBefore_[w]: the pairs that start before word w.
    std::vector<std::uint32_t> leadsBefore_;
};

} // namespace text
