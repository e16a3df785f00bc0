#include "text/gb18030_pairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using text::PairLayout;

namespace {

// A text of ASCII and high pairs in runs of every length, at every alignment over the 64-byte
// blocks the layout is read in, with what each byte is.
struct Sample
{
    std::string bytes;
    std::vector<bool> starts;
};

Sample MixedPairs(std::size_t characters, std::uint32_t seed)
{
    const char* const pairs[] = {"\xD6\xD0" /* 中 */, "\xA1\xA1" /* U+3000 */, "\xA3\xE1" /* ａ */, "\x81\x80",
                                 "\xFE\xFE"};
    Sample sample;
    for (std::size_t k = 0; k < characters; ++k) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t r = seed >> 16;
        // Runs of pairs as long as a block and longer, and single characters between.
        if (r % 5 == 0 || k / 70 % 2 == 1) {
            sample.bytes += pairs[r / 5 % 5];
            sample.starts.push_back(true);
            sample.starts.push_back(false);
        } else {
            sample.bytes += static_cast<char>('a' + r % 26);
            sample.starts.push_back(true);
        }
    }
    return sample;
}

// Both ways of reading: 32-byte loads where the processor has them, and the 16-byte reference.
constexpr bool kLoadWidths[] = {false, true};

} // namespace

TEST(Gb18030Pairs, ReadsWhereEveryCharacterStarts)
{
    for (std::size_t count = 0; count < 300; ++count) {
        for (const bool wide : kLoadWidths) {
            SCOPED_TRACE(std::to_string(count) + (wide ? " wide" : " narrow"));
            const Sample sample = MixedPairs(count, static_cast<std::uint32_t>(count) + 1);
            PairLayout layout;
            ASSERT_TRUE(layout.Read(sample.bytes, wide));
            for (std::size_t offset = 0; offset < sample.bytes.size(); ++offset) {
                ASSERT_EQ(layout.StartsCharacter(sample.bytes, offset), sample.starts[offset]) << "byte " << offset;
            }
        }
    }
}

TEST(Gb18030Pairs, RefusesEverythingElse)
{
    const std::string others[] = {
        "\x81\x40" /* 丂: a low second byte */,
        "\x81\x30\x81\x30" /* four bytes */,
        "\x80",
        "\xFF\xA1",
        "\xA1\xFF",
        "\xFE\x91" /* stands for a character beyond U+FFFF */,
        "\xA1" /* cut short */,
        "\xFE," /* a low byte after \xFE */,
    };
    for (const std::string& other : others) {
        for (const bool wide : kLoadWidths) {
            for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{62}, std::size_t{63},
                                             std::size_t{64}, std::size_t{127}, std::size_t{200}}) {
                SCOPED_TRACE(testing::PrintToString(other) + " after " + std::to_string(before) + " characters" +
                             (wide ? " wide" : " narrow"));
                const std::string text = MixedPairs(before, 9).bytes + other;
                PairLayout layout;
                EXPECT_FALSE(layout.Read(text, wide));
                EXPECT_FALSE(layout.Read(text + "xyz", wide));
            }
            // The first byte of a pair last in its 64-byte block, the second first in the next.
            PairLayout layout;
            EXPECT_FALSE(layout.Read(std::string(63, 'a') + other + std::string(64, 'b'), wide));
            // A pair across the halves a 32-byte load reads.
            EXPECT_FALSE(layout.Read(std::string(31, 'a') + other + std::string(64, 'b'), wide));
        }
    }
}
