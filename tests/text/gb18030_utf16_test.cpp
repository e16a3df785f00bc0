#include "text/gb18030_utf16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "text/text.h"

using text::DecodeGb18030WithOffsets;
using text::DecodeSteps;
using text::kCheckpointEvery;
using text::Utf16WithOffsets;

namespace {

const DecodeSteps kAllSteps[] = {DecodeSteps::Fastest, DecodeSteps::Sse2, DecodeSteps::OneByOne};

const char* Name(DecodeSteps steps)
{
    return steps == DecodeSteps::Fastest ? "fastest" : steps == DecodeSteps::Sse2 ? "SSE2" : "one by one";
}

// Characters of every length and kind: ASCII, two bytes with a high and with a low second
// byte, four-byte BMP, supplementary, and two-byte codes that stand for supplementary ones.
const std::vector<std::string> kCharacters = {
    "a",
    "<",
    " ",
    "\xD6\xD0" /* 中 */,
    "\x81\x40" /* 丂 */,
    "\xA3\xE1" /* ａ */,
    "\xA1\xA1" /* U+3000 */,
    "\x81\x30\x81\x30" /* U+0080 */,
    "\x84\x31\xA4\x39" /* U+FFFF */,
    "\x94\x39\xDA\x33" /* U+1F600 */,
    "\xFE\x51" /* beyond U+FFFF in GB18030-2005 */,
};

// A text of `count` characters: long runs of one kind and single ones mixed in, so that the
// sixteen-byte steps meet every kind at every alignment.
std::string MixedText(std::size_t count, std::uint32_t seed, std::size_t kinds)
{
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t r = seed >> 16;
        text += kCharacters[r % 4 == 0 ? r / 4 % kinds : k / 48 % 4];
    }
    return text;
}

// The byte offset of the character holding each UTF-16 unit, the end last, found the slow way.
std::vector<std::uint32_t> UnitOffsets(const std::string& gbk)
{
    std::vector<std::uint32_t> offsets;
    std::size_t b = 0;
    while (b < gbk.size()) {
        const std::size_t length = text::CharLength(gbk, b);
        const std::size_t units = text::GbkToUtf16(gbk.substr(b, length)).size();
        offsets.insert(offsets.end(), units, static_cast<std::uint32_t>(b));
        b += length;
    }
    offsets.push_back(static_cast<std::uint32_t>(gbk.size()));
    return offsets;
}

void ExpectDecodedExactly(const std::string& gbk, DecodeSteps steps)
{
    Utf16WithOffsets out;
    ASSERT_TRUE(DecodeGb18030WithOffsets(gbk, out, steps));
    const std::u16string expected = text::GbkToUtf16(gbk);
    ASSERT_EQ(std::u16string(out.utf16.begin(), out.utf16.end()), expected);
    EXPECT_EQ(out.hasSurrogates,
              std::any_of(expected.begin(), expected.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }));
    const std::vector<std::uint32_t> offsets = UnitOffsets(gbk);
    ASSERT_EQ(out.checkpoints.size(), expected.size() / kCheckpointEvery + 1);
    for (std::size_t k = 0; k < out.checkpoints.size(); ++k) {
        ASSERT_EQ(out.checkpoints[k], offsets[k * kCheckpointEvery]) << "checkpoint " << k;
    }
}

} // namespace

TEST(Gb18030Utf16, EveryWayDecodesMixedTextsWithExactOffsets)
{
    for (const DecodeSteps steps : kAllSteps) {
        SCOPED_TRACE(Name(steps));
        for (const std::size_t kinds : {std::size_t{7}, kCharacters.size()}) {
            SCOPED_TRACE(kinds == kCharacters.size() ? "with supplementary characters" : "BMP, up to four bytes");
            for (std::size_t count = 0; count < 120; ++count) {
                SCOPED_TRACE(count);
                ExpectDecodedExactly(MixedText(count, static_cast<std::uint32_t>(count), kinds), steps);
            }
            ExpectDecodedExactly(MixedText(30000, 7, kinds), steps);
        }
        ExpectDecodedExactly(std::string(1000, 'x'), steps);
        std::string chinese;
        for (int k = 0; k < 1000; ++k) {
            chinese += "\xD6\xD0";
        }
        ExpectDecodedExactly(chinese, steps);
    }
}

TEST(Gb18030Utf16, EveryWayRefusesWhatIsNotGb18030)
{
    struct Case
    {
        std::string bytes;
        bool onlyAtTheEnd; // a sequence cut short, which what follows would complete
    };
    const Case cases[] = {
        {"\x80", false},
        {"\xFF\x40", false},
        {"\x81\x7F", false},
        {"\x81\xFF", false},
        {"\x81\x30\x7F\x30", false},
        {"\x81\x30\x81\x7F", false},
        {"\xE3\x32\x9A\x36", false} /* beyond U+10FFFF */,
        {"\x81", true},
        {"\x81\x30\x81", true},
    };
    for (const DecodeSteps steps : kAllSteps) {
        SCOPED_TRACE(Name(steps));
        for (const Case& c : cases) {
            for (const std::size_t before : {std::size_t{0}, std::size_t{5}, std::size_t{40}, std::size_t{200}}) {
                SCOPED_TRACE(testing::PrintToString(c.bytes) + " after " + std::to_string(before));
                Utf16WithOffsets out;
                EXPECT_FALSE(DecodeGb18030WithOffsets(MixedText(before, 3, 7) + c.bytes, out, steps));
                if (!c.onlyAtTheEnd) {
                    EXPECT_FALSE(
                        DecodeGb18030WithOffsets(MixedText(before, 3, 7) + c.bytes + MixedText(40, 4, 7), out, steps));
                }
            }
        }
    }
}
