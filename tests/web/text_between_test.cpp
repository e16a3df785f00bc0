#include "web/text_between.h"

#include <gtest/gtest.h>

using namespace web;

namespace {

const Text kQuoteWord = "#\xD2\xFD\xBA\xC5"; // "#引号"
const Text kTrailBracket = "\x81\x5B";       // a double-byte character whose trail byte is '['
const Text kTrailBackslash = "\xD5\x5C";     // "誠", trail byte '\'

struct BetweenCase
{
    const char* name;
    Text text;
    Text start;
    Text end;
    int startPosition;
    bool ignoreCase;
    Text expected;
};

TEST(TextBetween, Cases)
{
    const BetweenCase cases[] = {
        {"first pair", "x[1]y[2]z", "[", "]", 1, false, "1"},
        {"0x80 is a character by itself", "\x80[1]", "[", "]", 1, false, "1"},
        {"0xFF is a character by itself", "\xFF[1]", "[", "]", 1, false, "1"},
        {"lead byte before CR", "x\xB0\r\n1\r\n", "\r\n", "\r\n", 1, false, "1"},
        {"lead byte before a quote", "\xB0\"1\"", "\"", "\"", 1, false, "1"},
        {"longer start marker", "x[1]y[2]z", "y[", "]", 1, false, "2"},
        {"end marker follows at once", "x[1]y[2]z", "[2", "]", 1, false, ""},
        {"start marker absent", "x[1]y[2]z", "<", "]", 1, false, ""},
        {"end marker only before the start", "a]b[c", "[", "]", 1, false, ""},
        {"quote word in both markers", "title=\"x\"", "title=" + kQuoteWord, kQuoteWord, 1, false, "x"},
        {"empty end marker", "abc", "a", "", 1, false, ""},
        {"empty start marker from the beginning", "abc]d", "", "]", 1, false, "abc"},
        {"empty text", "", "", "]", 1, false, ""},
        {"start marker at the very end", "ab[", "[", "]", 1, false, ""},
        {"start position skips the first pair", "x[1]y[2]z", "[", "]", 4, false, "2"},
        {"start position below one", "x[1]y[2]z", "[", "]", -3, false, "1"},
        {"start position past the end", "x[1]", "[", "]", 9, false, ""},
        {"case respected", "<A>x</A>", "<a>", "</a>", 1, false, ""},
        {"ignore case", "<A>x</A>", "<a>", "</a>", 1, true, "x"},
        {"no start marker inside a double-byte character", kTrailBracket + "1][2]", "[", "]", 1, false, "2"},
        {"no end marker inside a double-byte character", "[" + kTrailBackslash + "\\", "[", "\\", 1, false,
         kTrailBackslash},
        {"double-byte markers",
         "\xC4\xE3"
         "ab\xBA\xC3",
         "\xC4\xE3", "\xBA\xC3", 1, false, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.startPosition, c.ignoreCase), c.expected);
    }
}

} // namespace
