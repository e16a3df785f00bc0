#include "web/cookie_utils.h"

#include <gtest/gtest.h>

using namespace web;

namespace {

const Text kTrailBackslash = "\xD5\x5C"; // "誠", trail byte '\'
const Text kNiHao = "\xC4\xE3\xBA\xC3";  // "你好"

TEST(NormalizeSetCookieCase, AnyCaseBecomesCanonical)
{
    EXPECT_EQ(NormalizeSetCookieCase("set-cookie: a=1\r\nSET-COOKIE: b\r\nX: sEt-CoOkIe"),
              "Set-Cookie: a=1\r\nSet-Cookie: b\r\nX: Set-Cookie");
    EXPECT_EQ(NormalizeSetCookieCase(""), "");
    // The letters of a trail byte are not part of a match.
    EXPECT_EQ(NormalizeSetCookieCase("\xB0set-cookie"), "\xB0set-cookie");
}

struct CollectCase
{
    const char* name;
    Text headers;
    Text expected;
};

TEST(CollectSetCookies, Cases)
{
    const CollectCase cases[] = {
        {"attributes dropped, other lines ignored", "Set-Cookie: a=1; path=/\r\nContent-Length: 3\r\nSet-Cookie: b=2",
         "a=1; b=2"},
        {"no Set-Cookie", "HTTP/1.1 200 OK\r\nContent-Length: 3", ""},
        {"empty text", "", ""},
        {"case-sensitive line test", "set-cookie: a=1", ""},
        {"without semicolon the marker goes in any case", "Set-Cookie: a=1 SET-COOKIE:x", "a=1 x"},
        {"semicolon but no Set-Cookie: gives an empty item", "X-Set-Cookie-Policy; strict\r\nSet-Cookie: b=2", "; b=2"},
        {"a name that only contains the word", "X-Set-Cookie-Policy", "X-Set-Cookie-Policy"},
        {"status line contributes nothing", "HTTP/1.1 302 Found\r\nSet-Cookie: sid=9; HttpOnly\r\n", "sid=9"},
        {"double-byte value with a backslash trail byte", "Set-Cookie: n=" + kTrailBackslash + ";path=/",
         "n=" + kTrailBackslash},
        {"semicolon after a lone lead byte separates", "Set-Cookie: n=\xB0;x; path=/", "n=\xB0"},
        {"line break after a lone lead byte ends the line", "Set-Cookie: a=\xB0\r\nSet-Cookie: b=2", "a=\xB0; b=2"},
        {"0x80 is a character by itself", "Set-Cookie: a=\x80;x\r\nSet-Cookie: b=2", "a=\x80; b=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CollectSetCookies(c.headers), c.expected);
    }
}

struct MergeCase
{
    const char* name;
    Text cookies;
    Text fresh;
    Text expected;
    Text expectedFresh;
};

TEST(MergeCookies, Cases)
{
    const MergeCase cases[] = {
        {"fresh replaces old of the same name", "a=1; b=2", "b=3", "b=3; a=1", "b=3"},
        {"deleted drops the cookie", "a=1; b=2", "b=deleted", "a=1", "b=deleted"},
        {"first of several old items with one name", "a=1; a=2", "", "a=1", ""},
        {"spaces removed", "x = 1", "", "x=1", ""},
        {"two empty texts", "", "", "", ""},
        {"empty old text takes the fresh items", "", "a=1; b=2", "a=1; b=2", "a=1;b=2"},
        {"empty value replaces and stays", "sid=7; u=1", "sid=", "sid=; u=1", "sid="},
        {"fresh items sharing a name all stay", "a=0", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
        {"equal items appear once", "c=3", "a=1; a=1", "a=1; c=3", "a=1;a=1"},
        {"deleted is case-sensitive", "a=1", "a=DELETED", "a=DELETED", "a=DELETED"},
        {"full-width spaces removed too",
         "a=1\xA1\xA1;\xA1\xA1"
         "b=2",
         "", "a=1; b=2", ""},
        {"double-byte values kept whole", "n=" + kNiHao, "m=" + kTrailBackslash,
         "m=" + kTrailBackslash + "; n=" + kNiHao, "m=" + kTrailBackslash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text cookies = c.cookies;
        Text fresh = c.fresh;
        const Text result = MergeCookies(cookies, fresh);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(cookies, c.expected);
        EXPECT_EQ(fresh, c.expectedFresh);
    }
}

TEST(CookieName, Cases)
{
    EXPECT_EQ(CookieName(" sid = 1"), "sid");
    EXPECT_EQ(CookieName("a=b=c"), "a");
    EXPECT_EQ(CookieName(" flag "), "flag");
    EXPECT_EQ(CookieName(""), "");
    EXPECT_EQ(CookieName("=v"), "");
}

TEST(HasCookieNamed, Cases)
{
    EXPECT_FALSE(HasCookieNamed({}, "a"));
    EXPECT_TRUE(HasCookieNamed({"x=1", " a =2"}, "a"));
    EXPECT_FALSE(HasCookieNamed({"x=1", "A=2"}, "a"));
    EXPECT_FALSE(HasCookieNamed({"ab=1"}, "a"));
}

TEST(RemoveDuplicateItems, Cases)
{
    EXPECT_EQ(RemoveDuplicateItems("a; b; a", "; "), "a; b");
    EXPECT_EQ(RemoveDuplicateItems("", "; "), "");
    EXPECT_EQ(RemoveDuplicateItems("a; A; a; b", "; "), "a; A; b");
    EXPECT_EQ(RemoveDuplicateItems("a,,b,", ","), "a,,b");
    EXPECT_EQ(RemoveDuplicateItems(",a,,", ","), ",a");
    EXPECT_EQ(RemoveDuplicateItems("abc", ""), "abc");
}

TEST(IndexOfText, Cases)
{
    const std::vector<Text> list = {"a", "b", "a", ""};
    EXPECT_EQ(IndexOfText(list, "a"), 1);
    EXPECT_EQ(IndexOfText(list, "b"), 2);
    EXPECT_EQ(IndexOfText(list, ""), 4);
    EXPECT_EQ(IndexOfText(list, "A"), -1);
    EXPECT_EQ(IndexOfText({}, "a"), -1);
}

} // namespace
