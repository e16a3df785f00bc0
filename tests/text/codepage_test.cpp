#include "text/codepage.h"

#include <gtest/gtest.h>

using namespace text;

namespace {

struct Utf8ToGbkCase
{
    const char* name;
    std::string utf8;
    Text gbk;
};

TEST(Codepage, Utf8ToGbk)
{
    const Utf8ToGbkCase cases[] = {
        {"ni hao", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xC4\xE3\xBA\xC3"},
        {"empty", "", ""},
        {"ascii", "plain ASCII {\"a\":1}", "plain ASCII {\"a\":1}"},
        {"full-width colon", "\xEF\xBC\x9A", "\xA3\xBA"},
        {"full-width space", "\xE3\x80\x80", "\xA1\xA1"},
        // Characters GBK lacks survive as four-byte GB18030 sequences instead of "?".
        {"emoji", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
        {"korean syllable", "\xEA\xB0\x80", "\x82\x37\xCF\x35"},
        // Each invalid sequence becomes one replacement character (U+FFFD = 84 31 A4 37).
        {"lone continuation", "a\x80z", "a\x84\x31\xA4\x37z"},
        {"truncated sequence", "a\xE4\xBDz", "a\x84\x31\xA4\x37z"},
        {"overlong", "\xC0\xAF", "\x84\x31\xA4\x37\x84\x31\xA4\x37"},
        {"encoded surrogate", "\xED\xA0\x80", "\x84\x31\xA4\x37\x84\x31\xA4\x37\x84\x31\xA4\x37"},
        {"truncated at end", "x\xE5\xA5", "x\x84\x31\xA4\x37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
        EXPECT_EQ(Utf16ToGbk(Utf8ToUtf16(c.utf8)), c.gbk);
    }
}

TEST(Codepage, RoundTrips)
{
    const std::string samples[] = {
        "\xE6\x90\x9C\xE7\xB4\xA2\xE5\x86\x85\xE5\xAE\xB9,\xE4\xB8\x8D\xE6\x94\xAF\xE6\x8C\x81", // 搜索内容,不支持
        "\xF0\x9F\x98\x80 mixed \xEA\xB0\x80 text \xE3\x80\x90\xE3\x80\x91",
        "\xE2\x82\xAC\xC2\xA0\xC2\xA9",
    };
    for (const auto& utf8 : samples) {
        SCOPED_TRACE(utf8);
        const Text gbk = Utf8ToGbk(utf8);
        EXPECT_EQ(GbkToUtf8(gbk), utf8);
        EXPECT_EQ(Utf16ToUtf8(GbkToUtf16(gbk)), utf8);
    }
}

TEST(Codepage, InvalidInputNeverFails)
{
    // A lone surrogate has no GB18030 form: it becomes "?".
    EXPECT_EQ(Utf16ToGbk(u"a\xD800z"), "a?z");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
    // Bytes that are not GB18030: one U+FFFD each, ASCII after them kept.
    EXPECT_EQ(GbkToUtf16("\xFF"
                         "a"),
              u"\xFFFD"
              u"a");
    EXPECT_EQ(GbkToUtf16("a\x81"), u"a\xFFFD");
    EXPECT_EQ(GbkToUtf16("\xC4\xE3"), u"\x4F60");
    // Encoded lone surrogates, as a JSON tree may hold them: one "?" each, the rest converted.
    EXPECT_EQ(Wtf8ToGbk("a\xED\xA0\x80\xE4\xBD\xA0\xED\xBF\xBFz"), "a?\xC4\xE3?z");
    EXPECT_EQ(Utf8ToGbk("\xED\xA0\x80"), "\x84\x31\xA4\x37\x84\x31\xA4\x37\x84\x31\xA4\x37");
}

} // namespace
