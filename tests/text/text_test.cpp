#include "text/text.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

using namespace text;

namespace {

// "你好" in GBK is C4 E3 BA C3; "珂" is E7 E6. Trail bytes 0x41..0x7E look like ASCII letters,
// e.g. B0 41 ("癆" region) carries an 'A' as its second byte.
const Text kNiHao = "\xC4\xE3\xBA\xC3";
const Text kTrailA = "\xB0\x41"; // one double-byte character whose trail byte is 'A'
const Text kFullSpace = "\xA1\xA1";

struct FindCase
{
    const char* name;
    Text text;
    Text needle;
    int start;
    bool ignoreCase;
    int expected;
};

TEST(TextFind, Cases)
{
    const FindCase cases[] = {
        {"plain", "abcabc", "bc", 1, false, 2},
        {"from start", "abcabc", "bc", 3, false, 5},
        {"start below one", "abc", "a", -4, false, 1},
        {"start past end", "abc", "a", 4, false, -1},
        {"absent", "abc", "x", 1, false, -1},
        {"empty needle", "abc", "", 2, false, 2},
        {"empty needle at end", "abc", "", 4, false, -1},
        {"empty needle empty text", "", "", 1, false, -1},
        {"ignore case", "xHeLLo", "hello", 1, true, 2},
        {"case respected", "xHeLLo", "hello", 1, false, -1},
        {"no match inside a double-byte character", kTrailA + "A", "A", 1, false, 3},
        {"ignore case never folds a trail byte", kTrailA + "a", "a", 1, true, 3},
        {"needle of double-byte characters", "x" + kNiHao, "\xBA\xC3", 1, false, 4},
        {"straddling bytes do not match", kNiHao, "\xE3\xBA", 1, false, -1},
        {"start inside a character moves on", kNiHao + "A", "A", 2, false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(c.text, c.needle, c.start, c.ignoreCase), c.expected);
    }
}

// Lead bytes are 0x81 to 0xFE; 0x80, 0xFF and a lead byte before a byte that cannot follow it are
// characters by themselves, so the byte after them is seen by every operation.
struct SteppingCase
{
    const char* name;
    Text actual;
    Text expected;
};

Text Number(long long n)
{
    return NumberToText(n);
}

TEST(TextStepping, LoneBytesAreCharacters)
{
    using namespace std::string_literals;
    const std::string replacement = "\xEF\xBF\xBD";
    const SteppingCase cases[] = {
        {"0x80 before ASCII", Number(CharLength("\x80[", 0)), "1"},
        {"0x80 before a high byte", Number(CharLength("\x80\xB0", 0)), "1"},
        {"0xFF before a high byte", Number(CharLength("\xFF\xA1", 0)), "1"},
        {"lead before CR", Number(CharLength("\xB0\r", 0)), "1"},
        {"lead before DEL", Number(CharLength("\xB0\x7F", 0)), "1"},
        {"lead before 0xFF", Number(CharLength("\xB0\xFF", 0)), "1"},
        {"lead before a low trail", Number(CharLength("\xB0\x41", 0)), "2"},
        {"lead before 0x80", Number(CharLength("\xB0\x80", 0)), "2"},
        {"lead at the end", Number(CharLength("\xB0", 0)), "1"},
        {"four-byte code", Number(CharLength("\x81\x30\x81\x30", 0)), "4"},
        {"digit after a lead without a four-byte code", Number(CharLength("\x81\x30\x41\x30", 0)), "1"},
        {"Find after 0x80", Number(Find("\x80[1]", "[")), "2"},
        {"Find after a lone lead", Number(Find("\xB0;x", ";")), "2"},
        {"Find a pair after 0xFF", Number(Find("\xFF\xA1\xA1", "\xA1\xA1")), "2"},
        {"FindBackward after a lone lead", Number(FindBackward("a;\xB0;b", ";")), "4"},
        {"Contains after 0xFF", Number(Contains("\xFF\"", "\"")), "1"},
        {"Split after a lone lead", Split("a\xB0,b", ",").at(0), "a\xB0"},
        {"Replace after 0x80", Replace("\x80;\x80;", ";", "|"), "\x80|\x80|"},
        {"Replace ignoring case after 0x80",
         Replace("\x80"
                 "a",
                 "A", "b", true),
         "\x80"
         "b"},
        {"Trim after 0x80", Trim("\x80 "), "\x80"},
        {"RemoveSpaces after a lone lead", RemoveSpaces("\xB0 x"), "\xB0x"},
        {"ToLower after 0x80",
         ToLower("\x80"
                 "A"),
         "\x80"
         "a"},
        {"conversion: 0x80 and a lone lead are two characters", GbkToUtf8("\x80\xB0\r"),
         replacement + replacement + "\r"},
        {"conversion: DEL after a lead stays", GbkToUtf8("\x81\x7F"), replacement + "\x7F"},
        {"conversion: a four-byte form without a character is one character", GbkToUtf8("\x85\x30\x81\x30"),
         replacement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(TextFind, Backward)
{
    EXPECT_EQ(FindBackward("abcabc", "bc"), 5);
    EXPECT_EQ(FindBackward("abcabc", "bc", 6), 2); // must lie wholly before position 6
    EXPECT_EQ(FindBackward("abcabc", "bc", 7), 5);
    EXPECT_EQ(FindBackward("abc", "x"), -1);
    EXPECT_EQ(FindBackward(kTrailA + "A" + kTrailA, "A"), 3);
}

TEST(TextCut, LeftRightMiddle)
{
    EXPECT_EQ(Left("abcdef", 2), "ab");
    EXPECT_EQ(Left("abcdef", 0), "");
    EXPECT_EQ(Left("abcdef", -1), "");
    EXPECT_EQ(Left("abc", 10), "abc");
    EXPECT_EQ(Right("abcdef", 2), "ef");
    EXPECT_EQ(Right("abcdef", 0), "");
    EXPECT_EQ(Right("abc", 10), "abc");
    EXPECT_EQ(Middle("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Middle("abcdef", 5, 10), "ef");
    EXPECT_EQ(Middle("abcdef", 0, 2), "");
    EXPECT_EQ(Middle("abcdef", 7, 2), "");
    EXPECT_EQ(Middle("abcdef", 2, 0), "");
}

TEST(TextSplit, Pieces)
{
    using V = std::vector<Text>;
    EXPECT_EQ(Split("a;b;c", ";"), (V{"a", "b", "c"}));
    EXPECT_EQ(Split(";a;;b;", ";"), (V{"", "a", "", "b"}));
    EXPECT_EQ(Split("", ";"), V{});
    EXPECT_EQ(Split("abc", ";"), V{"abc"});
    EXPECT_EQ(Split("a\r\nb\r\n", "\r\n"), (V{"a", "b"}));
    // The separator byte inside a double-byte character does not split it.
    EXPECT_EQ(Split(kTrailA + "A" + "x", "A"), (V{kTrailA, "x"}));
}

TEST(TextReplace, AllOccurrencesNotOverlapping)
{
    EXPECT_EQ(Replace("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(Replace("Set-cookie SET-COOKIE", "set-cookie", "Set-Cookie", true), "Set-Cookie Set-Cookie");
    EXPECT_EQ(Replace("abc", "", "x"), "abc");
    EXPECT_EQ(Replace(kTrailA + "A", "A", "z"), kTrailA + "z");
    EXPECT_EQ(Replace("title=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5", "\""), "title=\"");
}

TEST(TextSpaces, TrimAndRemove)
{
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim(kFullSpace + " x" + kFullSpace), "x");
    EXPECT_EQ(Trim("\tx\r\n"), "\tx\r\n");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(RemoveSpaces("a = 1; b" + kFullSpace + "=2"), "a=1;b=2");
    // "\xB0\xA1" followed by "\xA1" + ... must not lose the A1 trail byte to a space match.
    EXPECT_EQ(Trim("\xB0\xA1"), "\xB0\xA1");
    EXPECT_EQ(RemoveSpaces("\xB0\xA1\xA1\xA1"), "\xB0\xA1");
}

TEST(TextCase, LowerAsciiOnly)
{
    EXPECT_EQ(ToLower("HeLLo"), "hello");
    EXPECT_EQ(ToLower(kTrailA + "A"), kTrailA + "a");
}

TEST(TextNumbers, ToIntegerAndBack)
{
    EXPECT_EQ(ToInteger("8080/x"), 8080);
    EXPECT_EQ(ToInteger("x1"), 0);
    EXPECT_EQ(ToInteger(""), 0);
    EXPECT_GT(ToInteger("99999999999999999999999"), 0);
    EXPECT_EQ(NumberToText(0), "0");
    EXPECT_EQ(NumberToText(10), "10");
}

TEST(TextBytes, UpToNul)
{
    const Bytes withNul = {'a', 'b', 0, 'c'};
    EXPECT_EQ(TextUpToNul(withNul), "ab");
    EXPECT_EQ(TextUpToNul(Bytes{'x', 'y'}), "xy");
    EXPECT_EQ(TextUpToNul(std::string_view("ab\0c", 4)), "ab");
}

} // namespace
