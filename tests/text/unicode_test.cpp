#include "text/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Unicode, SurrogatePairsRoundTrip)
{
    const char32_t cases[] = {0x10000, 0x1F600, 0x10FFFF};
    for (const char32_t cp : cases) {
        SCOPED_TRACE(static_cast<unsigned>(cp));
        std::u16string units;
        text::AppendUtf16(units, cp);
        ASSERT_EQ(units.size(), 2u);
        EXPECT_TRUE(text::IsHighSurrogate(units[0]));
        EXPECT_TRUE(text::IsLowSurrogate(units[1]));
        EXPECT_EQ(text::CombineSurrogates(units[0], units[1]), cp);
        std::size_t i = 0;
        EXPECT_EQ(text::NextUtf16CodePoint(units, i), cp);
        EXPECT_EQ(i, 1u);
    }
}

TEST(Unicode, LoneSurrogatesAndBmpUnitsStandAlone)
{
    const struct
    {
        const char* name;
        std::u16string units;
        char32_t first;
    } cases[] = {
        {"BMP unit", u"\u4E2D", 0x4E2D},
        {"high surrogate at the end", std::u16string(1, char16_t(0xD83D)), 0xD83D},
        {"high surrogate before a letter", std::u16string{char16_t(0xD83D), u'a'}, 0xD83D},
        {"low surrogate first", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, 0xDE00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t i = 0;
        EXPECT_EQ(text::NextUtf16CodePoint(c.units, i), c.first);
        EXPECT_EQ(i, 0u);
    }
}

TEST(Unicode, Utf8Validation)
{
    using namespace std::string_literals;
    const struct
    {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII with NUL", "a\0b"s, true},
        {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"overlong slash", "\xC0\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE4\xB8", false},
        {"lone continuation", "\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::IsValidUtf8(c.bytes), c.valid);
    }
}

} // namespace
