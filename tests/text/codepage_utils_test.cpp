#include "text/codepage_utils.h"

#include <gtest/gtest.h>

using namespace text;

namespace {

Bytes B(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

struct GbkCase
{
    const char* name;
    std::string utf8;
    Text expected;
};

TEST(Utf8ToGbkUpToNul, Cases)
{
    using namespace std::string_literals;
    const GbkCase cases[] = {
        {"two characters", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xC4\xE3\xBA\xC3"},
        {"empty", "", ""},
        {"plain ASCII unchanged", "Host: a.b\r\n", "Host: a.b\r\n"},
        {"stops at the first NUL", "ab\0\xE4\xBD\xA0"s, "ab"},
        {"trail byte 0x5C comes out as in GBK", "\xE8\xAA\xA0", "\xD5\x5C"},
        {"emoji survives as four bytes", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
        {"invalid byte becomes one replacement mark",
         "a\xFF"
         "b",
         "a\x84\x31\xA4\x37"
         "b"},
        {"truncated sequence becomes one replacement mark", "a\xE4\xBD", "a\x84\x31\xA4\x37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToGbkUpToNul(c.utf8), c.expected);
    }
}

TEST(MultiByteToUtf16, LittleEndianUnitsAndOneZeroUnit)
{
    using namespace std::string_literals;
    EXPECT_EQ(MultiByteToUtf16("A\xE4\xBD\xA0"), B({0x41, 0, 0x60, 0x4F, 0, 0}));
    EXPECT_EQ(MultiByteToUtf16("A\xC4\xE3", kCodePageGbk), B({0x41, 0, 0x60, 0x4F, 0, 0}));
    EXPECT_EQ(MultiByteToUtf16("\xC4\xE3", kCodePageSystem), B({0x60, 0x4F, 0, 0}));
    EXPECT_EQ(MultiByteToUtf16("\xC4\xE3", 12345), B({0x60, 0x4F, 0, 0})); // unknown: read as 936
    EXPECT_EQ(MultiByteToUtf16(""), B({0, 0}));
    EXPECT_EQ(MultiByteToUtf16("a\0b"s), B({0x61, 0, 0, 0}));
    EXPECT_EQ(MultiByteToUtf16("\xF0\x9F\x98\x80"), B({0x3D, 0xD8, 0x00, 0xDE, 0, 0})); // surrogate pair
}

TEST(Utf16ToMultiByte, ReadsUpToTheFirstZeroUnit)
{
    EXPECT_EQ(Utf16ToMultiByte(B({0x60, 0x4F, 0x7D, 0x59, 0, 0})), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(Utf16ToMultiByte(B({0x60, 0x4F, 0, 0, 0x41, 0})), "\xC4\xE3");
    EXPECT_EQ(Utf16ToMultiByte(B({0x60, 0x4F}), kCodePageUtf8), "\xE4\xBD\xA0");
    EXPECT_EQ(Utf16ToMultiByte(B({0x41, 0, 0x42})), "A");     // an odd last byte is no unit
    EXPECT_EQ(Utf16ToMultiByte(B({0x00, 0x4F})), "\x81\xAB"); // U+4F00: a zero byte is not a zero unit
    EXPECT_EQ(Utf16ToMultiByte({}), "");
    EXPECT_EQ(Utf16ToMultiByte(B({0x00, 0xD8, 0x41, 0})), "?A"); // a lone surrogate
}

TEST(CodePages, RoundTrip)
{
    const Text gbk = "A\xC4\xE3\xD5\x5C\x94\x39\xFC\x36";
    EXPECT_EQ(Utf16ToMultiByte(MultiByteToUtf16(gbk, kCodePageGbk), kCodePageGbk), gbk);
    const std::string utf8 = "x\xE4\xBD\xA0\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf16ToMultiByte(MultiByteToUtf16(utf8), kCodePageUtf8), utf8);
    EXPECT_EQ(Utf8ToGbkUpToNul(utf8), Utf16ToMultiByte(MultiByteToUtf16(utf8, kCodePageUtf8), kCodePageGbk));
}

} // namespace
