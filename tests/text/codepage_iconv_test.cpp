#include <iconv.h>

#include <gtest/gtest.h>

#include <string>

#include "text/codepage.h"

namespace {

// glibc's own converter over the whole input in one call; empty when it refuses anything.
std::string IconvAll(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* dst = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) {
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

bool IconvMaps(char32_t cp)
{
    std::string one(reinterpret_cast<const char*>(&cp), 4);
    return !IconvAll("GB18030", "UTF-32LE", one).empty();
}

// Every Unicode scalar value that glibc maps, in order, as UTF-8; `refused` gets the others
// (a few private-use code points whose GB18030 codes now belong to standard characters).
std::string AllOfUnicodeUtf8(std::u32string* refused = nullptr)
{
    std::u32string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        if (cp >= 0xE000 && cp <= 0xF8FF && !IconvMaps(cp)) {
            if (refused != nullptr) {
                refused->push_back(cp);
            }
            continue;
        }
        all.push_back(cp);
    }
    std::string utf32(reinterpret_cast<const char*>(all.data()), all.size() * 4);
    return IconvAll("UTF-8", "UTF-32LE", utf32);
}

// The private-use code points glibc refuses take four-byte codes glibc reads as nothing, and come
// back from them.
TEST(CodepageAgainstIconv, CodePointsIconvRefusesRoundTrip)
{
    std::u32string refused;
    AllOfUnicodeUtf8(&refused);
    EXPECT_EQ(refused.size(), 24u);
    for (char32_t cp : refused) {
        SCOPED_TRACE(std::to_string(cp));
        const std::u16string one(1, static_cast<char16_t>(cp));
        const text::Text gb = text::Utf16ToGbk(one);
        ASSERT_EQ(gb.size(), 4u);
        EXPECT_TRUE(IconvAll("UTF-32LE", "GB18030", gb).empty());
        EXPECT_EQ(text::GbkToUtf16(gb), one);
        const std::string utf8 = text::Utf16ToUtf8(one);
        EXPECT_EQ(text::Utf8ToGbk(utf8), gb);
        EXPECT_EQ(text::GbkToUtf8(gb), utf8);
    }
}

TEST(CodepageAgainstIconv, EveryCodePointGivesIconvsBytes)
{
    const std::string utf8 = AllOfUnicodeUtf8();
    ASSERT_FALSE(utf8.empty());
    const std::string expected = IconvAll("GB18030", "UTF-8", utf8);
    ASSERT_FALSE(expected.empty());
    const text::Text ours = text::Utf8ToGbk(utf8);
    ASSERT_EQ(ours.size(), expected.size());
    EXPECT_TRUE(ours == expected);
    EXPECT_TRUE(text::Utf16ToGbk(text::Utf8ToUtf16(utf8)) == expected);
}

TEST(CodepageAgainstIconv, EveryCodeDecodesAsIconvDoes)
{
    const std::string utf8 = AllOfUnicodeUtf8();
    const std::string gb = IconvAll("GB18030", "UTF-8", utf8);
    ASSERT_FALSE(gb.empty());
    // Decoding iconv's bytes back must give what iconv itself decodes them to.
    const std::string expected = IconvAll("UTF-8", "GB18030", gb);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(text::GbkToUtf8(gb) == expected);
    EXPECT_TRUE(text::Utf16ToUtf8(text::GbkToUtf16(gb)) == expected);
}

} // namespace
