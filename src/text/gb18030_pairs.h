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

private:
    // Bit k of word w: byte 64 w + k starts a two-byte character.
    std::vector<std::uint64_t> leads_;
};

} // namespace text
