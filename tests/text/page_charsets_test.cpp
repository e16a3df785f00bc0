#include <string>

#include <gtest/gtest.h>

#include "text/codepage.h"
#include "text/page_charsets.h"

namespace {

using text::Text;

enum class Charset { Gb18030, Utf8, Big5, Utf16Le, Utf16Be };

Text Decode(Charset charset, std::string_view bytes)
{
    switch (charset) {
    case Charset::Gb18030:
        return text::Gb18030PageToText(bytes);
    case Charset::Utf8:
        return text::Utf8PageToText(bytes);
    case Charset::Big5:
        return text::Big5PageToText(bytes);
    case Charset::Utf16Le:
        return text::Utf16PageToText(bytes, false);
    case Charset::Utf16Be:
        return text::Utf16PageToText(bytes, true);
    }
    return {};
}

// Every decoder gives valid GB18030 text: what comes back converts to the expected UTF-8 and back
// to the same bytes.
TEST(PageCharsets, EachCharsetReadsItsCharactersAndMarksEveryBadByte)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        Charset charset;
        std::string bytes;
        std::string utf8;
    };
    const std::string gbk = text::Utf8ToGbk("更新：中文 😀");
    const Case cases[] = {
        {"GBK and four-byte codes", Charset::Gb18030, gbk, "更新：中文 😀"},
        {"GBK: a NUL byte", Charset::Gb18030, "\xD6\xD0\0\xCE\xC4"s, "中\uFFFD文"},
        {"GBK: 0x80 is the euro sign", Charset::Gb18030, "a\x80z", "a€z"},
        {"GBK: 0xFF", Charset::Gb18030, "a\xFFz", "a\uFFFDz"},
        {"GBK: a lead byte before ASCII", Charset::Gb18030, "\x81<a", "\uFFFD<a"},
        {"GBK: a lead byte at the end", Charset::Gb18030, "ab\xD6", "ab\uFFFD"},
        {"GBK: four bytes of no character", Charset::Gb18030, "\xFE\x39\xFE\x39.", "\uFFFD."},
        {"Big5", Charset::Big5, "\xA7\xF3\xB7\x73\xA1\x47\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5", "更新：繁體中文"},
        {"Big5: a NUL byte", Charset::Big5, "\xA4\xA4\0\xA4\xE5"s, "中\uFFFD文"},
        {"Big5: an unmapped pair before ASCII", Charset::Big5, "\x81\x40z", "\uFFFD@z"},
        {"Big5: an unmapped pair", Charset::Big5, "\x81\xA1z", "\uFFFDz"},
        {"Big5: 0x80 and 0xFF", Charset::Big5, "\x80\xFFz", "\uFFFD\uFFFDz"},
        {"Big5: a lead byte at the end", Charset::Big5, "z\xA4", "z\uFFFD"},
        {"UTF-8: the byte-order mark goes", Charset::Utf8, "\xEF\xBB\xBF中", "中"},
        {"UTF-8: NUL bytes", Charset::Utf8, "a\0\0b"s, "a\uFFFD\uFFFDb"},
        {"UTF-8: invalid bytes", Charset::Utf8, "a\xFF\xC3z", "a\uFFFD\uFFFDz"},
        {"UTF-16LE", Charset::Utf16Le, "\xFF\xFE\x2D\x4E<\0"s, "中<"},
        {"UTF-16LE: a surrogate pair", Charset::Utf16Le, "\x3D\xD8\x00\xDE"s, "😀"},
        {"UTF-16LE: a lone surrogate, a zero unit, half a unit", Charset::Utf16Le, "\x3D\xD8z\0\0\0!"s,
         "\uFFFDz\uFFFD\uFFFD"},
        {"UTF-16BE", Charset::Utf16Be, "\xFE\xFF\x4E\x2D\0>"s, "中>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Text gb = Decode(c.charset, c.bytes);
        EXPECT_EQ(text::GbkToUtf8(gb), c.utf8);
        EXPECT_EQ(gb, text::Utf8ToGbk(c.utf8));
    }
}

} // namespace
