#include "web/header_utils.h"

#include <gtest/gtest.h>

using namespace web;

namespace {

// "誠" in GBK is D5 5C: its trail byte is the backslash.
const Text kTrailBackslash = "\xD5\x5C";

struct SplitCase
{
    const char* name;
    Text line;
    Text expectedName;
    Text expectedValue;
};

TEST(HeaderLine, NameAndValue)
{
    const SplitCase cases[] = {
        {"port colon belongs to the value", "Host: a.b:8080", "Host", "a.b:8080"},
        {"no colon", "Host a.b", "", ""},
        {"only a colon", ":", "", ""},
        {"empty line", "", "", ""},
        {"spaces trimmed both sides", "  X-A  :   v  ", "X-A", "v"},
        {"full-width spaces trimmed", "\xA1\xA1Name\xA1\xA1:\xA1\xA1v\xA1\xA1", "Name", "v"},
        {"tab is not a space", "\tA:\tb", "\tA", "\tb"},
        {"empty value", "Name:", "Name", ""},
        {"empty name", ": v", "", "v"},
        {"value with a double-byte character", "X-Name: " + kTrailBackslash + "\\", "X-Name", kTrailBackslash + "\\"},
        {"colon after a double-byte character", kTrailBackslash + ":x", kTrailBackslash, "x"},
        // ':' cannot end a two-byte code: the lead byte before it is a character by itself.
        {"colon after a lone lead byte separates", "\xB0:a:b", "\xB0", "a:b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeaderName(c.line), c.expectedName);
        EXPECT_EQ(HeaderValue(c.line), c.expectedValue);
    }
}

constexpr const char* kAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

struct CompleteCase
{
    const char* name;
    Text headers;
    Text url;
    bool withUserAgent;
    Text expected;
};

TEST(CompleteRequestHeaders, Cases)
{
    const Text accept = "Accept: */*";
    const Text lang = "Accept-Language: zh-cn";
    const Text type = "Content-Type: application/x-www-form-urlencoded";
    const CompleteCase cases[] = {
        {"empty gives the five default lines", "", "http://h/", true,
         accept + "\r\nReferer: http://h/\r\n" + lang + "\r\n" + kAgentLine + "\r\n" + type},
        {"without the user agent", "", "http://h/", false,
         accept + "\r\nReferer: http://h/\r\n" + lang + "\r\n" + type},
        {"caller's lines first, defaults after", "X-A: 1", "u", false,
         "X-A: 1\r\n" + accept + "\r\nReferer: u\r\n" + lang + "\r\n" + type},
        {"X-Accept counts as Accept", "X-Accept: 1", "u", false,
         "X-Accept: 1\r\nReferer: u\r\n" + lang + "\r\n" + type},
        {"present lines are not repeated or moved", type + "\r\nReferer: r\r\n" + accept, "u", false,
         type + "\r\nReferer: r\r\n" + accept + "\r\n" + lang},
        {"test is case-sensitive", "accept: x", "u", false,
         "accept: x\r\n" + accept + "\r\nReferer: u\r\n" + lang + "\r\n" + type},
        {"the added referer url takes part in later tests", "", "http://h/?Content-Type:", false,
         accept + "\r\nReferer: http://h/?Content-Type:\r\n" + lang},
        {"caller's user agent kept", "User-Agent: X", "u", true,
         "User-Agent: X\r\n" + accept + "\r\nReferer: u\r\n" + lang + "\r\n" + type},
        {"a name hidden behind a double-byte character",
         "\xB0"
         "Accept: 1",
         "u", false,
         "\xB0"
         "Accept: 1\r\n" +
             accept + "\r\nReferer: u\r\n" + lang + "\r\n" + type},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text headers = c.headers;
        CompleteRequestHeaders(headers, c.url, c.withUserAgent);
        EXPECT_EQ(headers, c.expected);
    }
}

} // namespace
