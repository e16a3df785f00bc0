#include "textaccess/regex_matcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "text/codepage.h"
#include "textaccess/ecma_pattern.h"
#include "textaccess/pcre2_api.h"

using text::Text;
using textaccess::RegexMatcher;

namespace {

// Patterns of the dialect as link pages use it: the 46-character greedy link pattern and its lazy
// form. The pattern the detail page ships is tested against node in tests/search.
const std::string kLinkPattern = R"(\<a href *= *['"]*(\S+)["'].*\>(.[^\<]*)?\</a>)";
const std::string kLazyLinkPattern = R"(\<a href *= *['"]*(\S+)["'].*?\>(.[^\<]*)?\</a>)";

// Test texts are written in UTF-8 and handed over as GBK.
Text G(std::string_view utf8)
{
    return text::Utf8ToGbk(utf8);
}

struct Row
{
    std::string link;
    std::string password;
};

std::vector<Row> LinkRows(const Text& page, const std::string& pattern = kLinkPattern)
{
    RegexMatcher matcher;
    EXPECT_TRUE(matcher.Search(G(pattern), page));
    std::vector<Row> rows;
    for (int i = 1; i <= matcher.MatchCount(); ++i) {
        rows.push_back(
            {text::GbkToUtf8(matcher.GetSubMatchText(i, 1)), text::GbkToUtf8(matcher.GetSubMatchText(i, 2))});
    }
    return rows;
}

std::string Describe(const std::vector<Row>& rows)
{
    std::string out;
    for (const auto& row : rows) {
        out += "[" + row.link + " | " + row.password + "]";
    }
    return out;
}

TEST(RegexMatcherLinkPattern, ReadsLinkLines)
{
    struct Case
    {
        const char* name;
        std::string page;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"double quotes, further attribute",
         R"(<li><a href="http://u.cn/s/1" target="_blank">abcd</a></li>)",
         {{"http://u.cn/s/1", "abcd"}}},
        {"single quotes",
         R"(<li><a href='http://u.cn/s/1' target='_blank'>abcd</a></li>)",
         {{"http://u.cn/s/1", "abcd"}}},
        {"no blanks around =", R"(<a href="http://u.cn/s/1" target="_blank">abcd</a>)", {{"http://u.cn/s/1", "abcd"}}},
        {"blanks around =", R"(<a href = "http://u.cn/s/1" target="_blank">abcd</a>)", {{"http://u.cn/s/1", "abcd"}}},
        {"capitals", R"(<A HREF="http://u.cn/s/1" TARGET="_blank">abcd</A>)", {{"http://u.cn/s/1", "abcd"}}},
        {"no link text", R"(<a href="http://u.cn/s/1" target="_blank"></a>)", {{"http://u.cn/s/1", ""}}},
        {"unquoted address then a blank", R"(<a href=http://u.cn/s/1 target="_blank">abcd</a>)", {}},
        {"two links on one line: first address, last text",
         R"(<a href="http://u.cn/1">one</a> <a href="http://u.cn/2">two</a>)",
         {{"http://u.cn/1", "two"}}},
        {"text across lines", "<a href=\"http://u.cn/1\">first\nsecond</a>", {{"http://u.cn/1", "first\nsecond"}}},
        {"no link element", "<p>nothing here</p>", {}},
        {"one row per line, in page order",
         "<a href=\"http://u.cn/1\">p1</a>\n<p>x</p>\n<a href='http://u.cn/2'>p2</a>\r\n<a "
         "href=\"http://u.cn/3\"></a>\n",
         {{"http://u.cn/1", "p1"}, {"http://u.cn/2", "p2"}, {"http://u.cn/3", ""}}},
        {"Chinese link text",
         R"(<a href="http://pan.example.com/s/1x">提取码：ab12</a>)",
         {{"http://pan.example.com/s/1x", "提取码：ab12"}}},
        {"full-width space ends the address",
         "<a href=\"http://u.cn/1\"\u3000target=\"_blank\">t</a>",
         {{"http://u.cn/1", "t"}}},
        {"no-break space ends the address",
         "<a href=\"http://u.cn/1\"\u00a0target=\"x\">t</a>",
         {{"http://u.cn/1", "t"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = LinkRows(G(c.page));
        EXPECT_EQ(Describe(rows), Describe(c.rows));
    }
}

TEST(RegexMatcherLinkPattern, LazyFormGivesEveryElementItsOwnRow)
{
    const auto rows =
        LinkRows(G(R"(<a href="http://u.cn/1">one</a> <a href="http://u.cn/2">two</a>)"), kLazyLinkPattern);
    EXPECT_EQ(Describe(rows), Describe({{"http://u.cn/1", "one"}, {"http://u.cn/2", "two"}}));
}

TEST(RegexMatcherSearch, InvalidPatternGivesFalseAndNothing)
{
    RegexMatcher matcher;
    const Text pattern = R"(\<a href *= *['"]*(\S+["'].*\>(.[^\<]*)?\</a>)";
    EXPECT_FALSE(matcher.Search(pattern, R"(<a href="u">t</a>)"));
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_EQ(matcher.SubMatchCount(), 0);
    EXPECT_EQ(matcher.GetMatchText(1), "");
    EXPECT_EQ(matcher.GetSubMatchText(1, 1), "");
    EXPECT_EQ(matcher.ReplaceMatches("x"), "");
    EXPECT_EQ(matcher.GetPattern(), pattern);
    EXPECT_FALSE(matcher.LimitReached());
}

TEST(RegexMatcherSearch, AMatchCapKeepsTheFirstMatchesAndSaysTheSearchStopped)
{
    RegexMatcher matcher;
    matcher.SetMatchCap(2);
    ASSERT_TRUE(matcher.Search("a(.)", "a1 a2 a3 a4"));
    ASSERT_EQ(matcher.MatchCount(), 2);
    EXPECT_EQ(matcher.GetSubMatchText(2, 1), "2");
    EXPECT_TRUE(matcher.LimitReached());
    // Fewer matches than the cap: the search ran to the end.
    ASSERT_TRUE(matcher.Search("a(.)", "a1"));
    EXPECT_EQ(matcher.MatchCount(), 1);
    EXPECT_FALSE(matcher.LimitReached());
}

// ECMAScript takes any count; the engine takes at most 65,535, and the caller is told.
// The views hold what the copies hold, over GBK bytes and over UTF-16 alike.
TEST(RegexMatcherSearch, MatchViewsHoldTheMatchTexts)
{
    const Text subject = G("价格 12 元, 数量 x 件");
    for (const bool overBytes : {true, false}) {
        SCOPED_TRACE(overBytes ? "GBK bytes" : "UTF-16");
        RegexMatcher matcher(overBytes);
        ASSERT_TRUE(matcher.Search("(\\d+)|(x)", subject));
        ASSERT_EQ(matcher.MatchCount(), 2);
        for (int m = 1; m <= 2; ++m) {
            EXPECT_EQ(matcher.MatchView(m, 0), matcher.GetMatchText(m));
            for (int g = 1; g <= 2; ++g)
                EXPECT_EQ(matcher.MatchView(m, g), matcher.GetSubMatchText(m, g));
        }
        EXPECT_EQ(matcher.MatchView(1, 1), "12");
        EXPECT_EQ(matcher.MatchView(2, 2), "x");
        EXPECT_TRUE(matcher.MatchView(1, 2).empty()) << "a group that took no part";
        EXPECT_TRUE(matcher.MatchView(3, 0).empty()) << "no third match";
        EXPECT_TRUE(matcher.MatchView(1, 3).empty()) << "no third group";
    }
}

// A lent subject is read where the caller keeps it, with what a copied one gives; a subject whose
// bytes are not all GB18030 comes back converted, so that one is the matcher's own.
TEST(RegexMatcherSearch, ALentSubjectIsReadInPlace)
{
    const struct
    {
        const char* name;
        bool overBytes;
        Text subject;
        bool inPlace;
    } cases[] = {
        {"GBK bytes", true, G("价格 12 元, 数量 x 件"), true},
        {"UTF-16", false, G("价格 12 元, 数量 x 件"), true},
        {"a four-byte character", true, G("😀 12 x"), true},
        {"bytes that are not GB18030", true, Text("\x80 12 x"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher copied(c.overBytes);
        RegexMatcher lent(c.overBytes);
        lent.SetSubjectLent(true);
        ASSERT_TRUE(copied.Search("(\\d+)|(x)", c.subject));
        ASSERT_TRUE(lent.Search("(\\d+)|(x)", c.subject));
        ASSERT_EQ(lent.MatchCount(), 2);
        EXPECT_EQ(lent.ReplaceMatches("<$1$2>"), copied.ReplaceMatches("<$1$2>"));
        for (int m = 1; m <= 2; ++m) {
            int lentAt = 0;
            int copiedAt = 0;
            EXPECT_EQ(lent.GetMatchText(m, &lentAt), copied.GetMatchText(m, &copiedAt));
            EXPECT_EQ(lentAt, copiedAt);
            const std::string_view view = lent.MatchView(m, 0);
            const bool inside = view.data() >= c.subject.data() && view.data() < c.subject.data() + c.subject.size();
            EXPECT_EQ(inside, c.inPlace);
            EXPECT_FALSE(copied.MatchView(m, 0).data() >= c.subject.data() &&
                         copied.MatchView(m, 0).data() < c.subject.data() + c.subject.size());
        }
        // The setting goes with a clone, like the subject it refers to.
        const std::unique_ptr<RegexMatcher> clone = lent.Clone();
        EXPECT_EQ(clone->MatchView(1, 1), lent.MatchView(1, 1));
    }
}

TEST(RegexMatcherSearch, CountedRepeatsAboveTheEngineLimitAreReported)
{
    using Failure = RegexMatcher::Failure;
    const struct
    {
        const char* name;
        std::string pattern;
        bool found;
        Failure failure;
    } cases[] = {
        {"largest count", "a{65535}", true, Failure::None},
        {"exact count too large", "a{65536}", false, Failure::RepeatTooLarge},
        {"upper bound too large", "a{0,65536}", false, Failure::RepeatTooLarge},
        {"lower bound too large", "a{65536,}", false, Failure::RepeatTooLarge},
        {"far too large", "(?:ab){99999999999}", false, Failure::RepeatTooLarge},
        {"not an expression", "a(", false, Failure::InvalidPattern},
        {"a brace that is no repeat", "a{65536", true, Failure::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool gbkBytes : {true, false}) {
            RegexMatcher matcher(gbkBytes);
            EXPECT_EQ(matcher.Search(c.pattern, "aaa"), c.found);
            EXPECT_EQ(matcher.LastFailure(), c.failure);
            EXPECT_EQ(matcher.MatchCount(), 0);
        }
    }
}

TEST(RegexMatcherSearch, QuoteMarkersStandForDoubleQuotes)
{
    const Text page = G(R"(<a href="http://u.cn/1" target="_blank">abcd</a>)");
    // GBK bytes of "#引号".
    const Text marker = "#\xD2\xFD\xBA\xC5";
    const Text withMarkers = text::Replace(G(kLinkPattern), "\"", marker);
    ASSERT_NE(withMarkers, G(kLinkPattern));

    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search(withMarkers, page, false, true, true, true));
    EXPECT_EQ(matcher.GetPattern(), G(kLinkPattern));
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.GetSubMatchText(1, 1), "http://u.cn/1");
    EXPECT_EQ(matcher.GetSubMatchText(1, 2), "abcd");

    ASSERT_TRUE(matcher.Search(withMarkers, page));
    EXPECT_EQ(matcher.GetPattern(), withMarkers);
    EXPECT_EQ(matcher.MatchCount(), 0);
}

TEST(RegexMatcherSearch, GroupNumbersOutOfRangeGiveEmptyText)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search(G(kLinkPattern), R"(x<a href="u">t</a>)"));
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.SubMatchCount(), 2);
    struct Case
    {
        const char* name;
        int matchNo;
        int groupNo;
    };
    const Case cases[] = {
        {"group 3 of two", 1, 3}, {"group 0", 1, 0},        {"negative group", 1, -1},
        {"match 0", 0, 1},        {"match 2 of one", 2, 1}, {"negative match", -5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int position = 99;
        EXPECT_EQ(matcher.GetSubMatchText(c.matchNo, c.groupNo, &position), "");
        EXPECT_EQ(position, 0);
    }
    int position = 99;
    EXPECT_EQ(matcher.GetMatchText(2, &position), "");
    EXPECT_EQ(position, 0);

    RegexMatcher empty;
    ASSERT_TRUE(empty.Search("x", ""));
    EXPECT_EQ(empty.GetMatchText(1, &position), "");
    EXPECT_EQ(position, -2);
    RegexMatcher fresh;
    EXPECT_EQ(fresh.GetSubMatchText(1, 1, &position), "");
    EXPECT_EQ(position, -2);
    EXPECT_EQ(fresh.MatchCount(), 0);
    EXPECT_EQ(fresh.GetPattern(), "");
}

TEST(RegexMatcherSearch, SubMatchCountIsThatOfTheFirstMatch)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search("(a)(b)?(?:c)?", "a ab"));
    EXPECT_EQ(matcher.MatchCount(), 2);
    EXPECT_EQ(matcher.SubMatchCount(), 2);
    ASSERT_TRUE(matcher.Search("(a)(b)", "none"));
    EXPECT_EQ(matcher.SubMatchCount(), 0);
}

// Positions are the byte offsets in the GBK subject where each match or group starts.
TEST(RegexMatcherPositions, TrueByteOffsets)
{
    struct Case
    {
        const char* name;
        std::string pattern;
        std::string subject;
        bool caseSensitive;
        int matchNo;
        int groupNo; // 0: the whole match
        std::string text;
        int position;
    };
    const Case cases[] = {
        {"ASCII subject", "b+", "aabbb", false, 1, 0, "bbb", 2},
        {"first match at 0", "a", "abc", false, 1, 0, "a", 0},
        {"double-byte characters before the match", "abc", "中文 abc", false, 1, 0, "abc", 5},
        {"group of a later match", "(\\d+)-", "中1-文22-", false, 2, 1, "22", 6},
        {"group after the start of its match", "-(\\d)", "中-1", false, 1, 1, "1", 3},
        {"same text earlier in the subject", "a", "中中aXa", false, 2, 0, "a", 6},
        {"ignoring case", "a", "中中A a", false, 2, 0, "a", 6},
        {"respecting case", "a", "中中A a", true, 1, 0, "a", 6},
        {"repeated matches, first", "a", "aaaa", false, 1, 0, "a", 0},
        {"repeated matches, second", "a", "aaaa", false, 2, 0, "a", 1},
        {"repeated matches, third", "a", "aaaa", false, 3, 0, "a", 2},
        {"repeated matches, fourth", "a", "aaaa", false, 4, 0, "a", 3},
        {"repeated two-byte matches", "中", "中中", false, 2, 0, "中", 2},
        {"group that took no part", "(x)?a", "中a", false, 1, 1, "", -2},
        {"empty match at the end", "$", "abc", false, 1, 0, "", 3},
        {"empty match after a two-byte character", "x*", "中a", false, 2, 0, "", 2},
        {"empty match in an empty subject", "x*", "", false, 1, 0, "", 0},
        {"match number out of range", "a", "ab", false, 2, 0, "", 0},
        {"match number out of range, empty subject", "a", "", false, 1, 0, "", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.Search(G(c.pattern), G(c.subject), c.caseSensitive, false));
        int position = 99;
        const Text found = c.groupNo == 0 ? matcher.GetMatchText(c.matchNo, &position)
                                          : matcher.GetSubMatchText(c.matchNo, c.groupNo, &position);
        EXPECT_EQ(found, G(c.text));
        EXPECT_EQ(position, c.position);
    }
}

struct DialectCase
{
    const char* name;
    std::string pattern;
    std::string subject;
    bool caseSensitive;
    bool multiline;
    bool global;
    bool valid;
    std::string matches; // match texts (groups in parentheses) joined by "|"
};

std::string AllMatches(const RegexMatcher& matcher)
{
    std::string out;
    for (int i = 1; i <= matcher.MatchCount(); ++i) {
        if (i > 1) {
            out += "|";
        }
        out += text::GbkToUtf8(matcher.GetMatchText(i));
        for (int g = 1; g <= matcher.SubMatchCount(); ++g) {
            out += "(" + text::GbkToUtf8(matcher.GetSubMatchText(i, g)) + ")";
        }
    }
    return out;
}

// A pattern compiled once serves the next searches: each under its own options and subject.
TEST(RegexMatcherSearch, ThePatternSearchedAgainKeepsEachSearchsOptions)
{
    struct Case
    {
        const char* name;
        bool caseSensitive;
        bool multiline;
        bool overBytes;
        std::string subject;
        std::string matches;
    };
    const Case cases[] = {
        {"ignoring case", false, true, true, "Ab\nab", "Ab|ab"},
        {"case kept", true, true, true, "Ab\nab", "ab"},
        {"one line", false, false, true, "Ab\nab", "Ab"},
        {"over UTF-16", false, true, false, "Ab\nab", "Ab|ab"},
        {"beyond U+FFFF", false, true, true, "\xF0\x9F\x98\x80\nAb", "Ab"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RegexMatcher matcher(c.overBytes);
            ASSERT_TRUE(matcher.Search("^ab", G(c.subject), c.caseSensitive, c.multiline));
            EXPECT_EQ(AllMatches(matcher), c.matches);
        }
    }
}

TEST(RegexMatcherSearch, SearchesOnManyThreadsShareThePattern)
{
    std::string page;
    for (int i = 0; i < 200; ++i)
        page += "<a href=\"u" + std::to_string(i) + "\">" + std::to_string(i) + "</a>\n";
    std::vector<int> counts(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < counts.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                RegexMatcher matcher;
                matcher.Search("<a href=\"([^\"]*)\">(\\d+)</a>", page);
                counts[t] += matcher.MatchCount() == 200 && matcher.GetSubMatchText(200, 2) == "199" ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const int count : counts)
        EXPECT_EQ(count, 20);
}

const DialectCase kDialectCases[] = {
    {"\\< and \\> are literal", "\\<b\\>", "a <b> c", false, true, true, true, "<b>"},
    {"dot refuses every line terminator", "a.c", "a\nc a\rc a\u2028c a\u2029c abc", false, true, true, true, "abc"},
    {"negated class crosses lines", "a[^x]c", "a\nc", false, true, true, true, "a\nc"},
    {"ignores case by default", "ABC", "abc", false, true, true, true, "abc"},
    {"respects case when asked", "ABC", "abc", true, true, true, true, ""},
    {"full-width letters fold", "ａｂ", "ＡＢ", false, true, true, true, "ＡＢ"},
    {"ASCII letters fold to ASCII only", "[ks]", "\u212a\u017fKS", false, true, true, true, "K|S"},
    {"Greek letters fold", "\u03b1", "\u0391", false, true, true, true, "\u0391"},
    {"multiline ^", "^b", "a\nb", false, true, true, true, "b"},
    {"^ without multiline", "^b", "a\nb", false, false, true, true, ""},
    {"$ without multiline is the end only", "a$", "a\n", false, false, true, true, ""},
    {"multiline $ before CR", "a$", "a\r\nb", false, true, true, true, "a"},
    {"multiline ^ after CR and after LF", "^", "a\r\nb", false, true, true, true, "||"},
    {"multiline ^ after U+2028", "^b", "a\u2028b", false, true, true, true, "b"},
    {"global off gives the first", "\\d", "1 2 3", false, true, false, true, "1"},
    {"global continues after the match", "aa", "aaaaa", false, true, true, true, "aa|aa"},
    {"empty match advances one unit", "x*", "ab", false, true, true, true, "||"},
    {"empty match after a match", "a*", "baa", false, true, true, true, "|aa|"},
    {"group that took no part", "(a)|b", "ab", false, true, true, true, "a(a)|b()"},
    {"back reference to a group that took no part", "(a)?b\\1", "b", false, true, true, true, "b()"},
    {"forward reference", "\\1(a)", "aa", false, true, true, true, "a(a)|a(a)"},
    {"reference inside its own group", "(a\\1)", "aa", false, true, true, true, "a(a)|a(a)"},
    {"repeated reference to a group that took no part", "(a)?x\\1+", "x", false, true, true, true, "x()"},
    {"repeated reference", "(a)x\\1+", "axaab", false, true, true, true, "axaa(a)"},
    {"\\s knows Unicode spaces", "\\s", "a\u3000b\u00a0c\ufeffd\u2028e\u1680f", false, true, true, true,
     "\u3000|\u00a0|\ufeff|\u2028|\u1680"},
    {"\\S stops at Unicode spaces", "\\S+", "a\u3000b\u00a0c", false, true, true, true, "a|b|c"},
    {"\\s in brackets", "[\\s,]+", "a,\u3000b", false, true, true, true, ",\u3000"},
    {"\\S in brackets", "[\\S]+", "ab\u3000c", false, true, true, true, "ab|c"},
    {"\\d is ASCII", "\\d+", "١٢3", false, true, true, true, "3"},
    {"\\w is ASCII", "\\w+", "é_x", false, true, true, true, "_x"},
    {"\\W with ignore case keeps letters out", "[\\W]", "sS-", false, true, true, true, "-"},
    {"\\b is an ASCII word boundary", "\\bb\\w*", "ab b éb", false, true, true, true, "b|b"},
    {"[^] matches anything", "a[^]b", "a\nb", false, true, true, true, "a\nb"},
    {"[] matches nothing", "a[]", "a", false, true, true, true, ""},
    {"\\u escape", "\\u00A0", "x\u00a0y", false, true, true, true, "\u00a0"},
    {"\\x escape", "\\x41", "a", false, true, true, true, "a"},
    {"\\u without digits is u", "\\u", "u", false, true, true, true, "u"},
    {"\\cJ is a line feed", "a\\cJb", "a\nb", false, true, true, true, "a\nb"},
    {"\\v is vertical tab only", "\\v", "\n\v", false, true, true, true, "\v"},
    {"\\e is e", "\\e", "e\x1b", false, true, true, true, "e"},
    {"\\1 without groups is octal", "\\1", "\x01", false, true, true, true, "\x01"},
    {"\\0 is NUL", "a\\0", std::string("a\0", 2), false, true, true, true, std::string("a\0", 2)},
    {"literal braces", "x{|{|}", "x{}", false, true, true, true, "x{|}"},
    {"counted repeat", "a{2,3}", "aaaa", false, true, true, true, "aaa"},
    {"range with a class escape", "[\\d-z]+", "-z5", false, true, true, true, "-z5"},
    {"lookahead", "a(?=b)", "ac ab", false, true, true, true, "a"},
    {"negative lookahead", "a(?!b)", "ab ac", false, true, true, true, "a"},
    {"lazy quantifier", "<.+?>", "<a><b>", false, true, true, true, "<a>|<b>"},
    {"greedy dot star before a literal", "<.*>", "<a><b>\n<c>", false, true, true, true, "<a><b>|<c>"},
    {"lazy dot star before a literal", "<.*?>", "<a><b>\n<c>", false, true, true, true, "<a>|<b>|<c>"},
    {"dot star backs off to an earlier literal", "a.*,b", "a,b,b,c", false, true, true, true, "a,b,b"},
    {"dot star before an escaped literal", "x.*\\.", "x.y.z", false, true, true, true, "x.y."},
    {"dot star before a doubled literal", ".*>>", "a>>b>>c>", false, true, true, true, "a>>b>>"},
    {"dot star before a repeated literal", "a.*>+", "a>b>>c", false, true, true, true, "a>b>>"},
    {"dot star before a literal, line by line", "x.*;", "x1;2;\nx3;", false, true, true, true, "x1;2;|x3;"},
    {"lazy dot star then more pattern", "<.*?>c", "<a><b>c", false, true, true, true, "<a><b>c"},
    {"astral character is one character", ".", "😀x", false, true, true, true, "😀|x"},
    {"an optional item gives back before a repeat that takes nothing", "[ab]\\S{2,}(?=\\D?\\d*[ab]{2})", "aA<bBba_ ",
     false, true, true, true, "aA<bB"},
    {"unbalanced (", "(a", "a", false, true, true, false, ""},
    {"unbalanced )", "a)", "a", false, true, true, false, ""},
    {"unterminated class", "[a", "a", false, true, true, false, ""},
    {"nothing to repeat", "*a", "a", false, true, true, false, ""},
    {"double quantifier", "a**", "a", false, true, true, false, ""},
    {"quantified assertion", "^*", "a", false, true, true, false, ""},
    {"trailing backslash", "a\\", "a", false, true, true, false, ""},
    {"range out of order", "[z-a]", "a", false, true, true, false, ""},
    {"repeat out of order", "a{3,2}", "a", false, true, true, false, ""},
    {"named groups are not ECMAScript 3", "(?<n>a)", "a", false, true, true, false, ""},
    {"lookbehind is not ECMAScript 3", "(?<=a)b", "ab", false, true, true, false, ""},
};

TEST(RegexMatcherDialect, MatchesAsECMAScript)
{
    for (const auto& c : kDialectCases) {
        SCOPED_TRACE(c.name);
        RegexMatcher matcher;
        EXPECT_EQ(matcher.Search(G(c.pattern), G(c.subject), c.caseSensitive, c.multiline, c.global), c.valid);
        EXPECT_EQ(AllMatches(matcher), c.matches);
    }
}

// Each private-use character whose GB18030 code moved between editions is a pattern of its own
// that finds only itself.
TEST(RegexMatcherSearch, PrivateUseCharactersWithMovedCodesAreCharacters)
{
    const char32_t moved[] = {0xE78D, 0xE78E, 0xE796, 0xE816, 0xE818, 0xE81E, 0xE831, 0xE83B, 0xE855, 0xE864};
    std::u16string all;
    for (const char32_t cp : moved) {
        all.push_back(static_cast<char16_t>(cp));
    }
    const Text subject = text::Utf16ToGbk(all);
    for (std::size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE(k);
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.Search(text::Utf16ToGbk(all.substr(k, 1)), subject));
        ASSERT_EQ(matcher.MatchCount(), 1);
        int position = -1;
        EXPECT_EQ(matcher.GetMatchText(1, &position), text::Utf16ToGbk(all.substr(k, 1)));
        EXPECT_EQ(position, static_cast<int>(4 * k));
    }
}

TEST(RegexMatcherReplace, SubstitutesAsECMAScript)
{
    struct Case
    {
        const char* name;
        std::string pattern;
        std::string subject;
        std::string replacement;
        bool global;
        std::string result;
    };
    const Case cases[] = {
        {"groups", "(\\w+)@(\\w+)", "x a@b y c@d", "$2 at $1", true, "x b at a y d at c"},
        {"first only without global", "(\\w+)@(\\w+)", "x a@b y c@d", "$2 at $1", false, "x b at a y c@d"},
        {"empty replacement deletes", "\\d", "a1b2", "", true, "ab"},
        {"dollar dollar", "b", "abc", "$$", true, "a$c"},
        {"whole match", "b", "abc", "[$&]", true, "a[b]c"},
        {"before and after", "b", "abc", "<$`|$'>", true, "a<a|c>c"},
        {"$0 stays", "b", "abc", "$0", true, "a$0c"},
        {"missing group stays", "(b)", "abc", "$2", true, "a$2c"},
        {"two digits beyond the groups", "(b)", "abc", "$10", true, "ab0c"},
        {"group that took no part", "(x)?b", "abc", "[$1]", true, "a[]c"},
        {"Chinese text", "(\\d+)", "第1集", "【$1】", true, "第【1】集"},
        {"no match", "z", "abc", "y", true, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.Search(G(c.pattern), G(c.subject), false, true, c.global));
        EXPECT_EQ(matcher.ReplaceMatches(G(c.replacement)), G(c.result));
    }
}

TEST(RegexMatcherLifecycle, CloneSharesMatchesAndKeepsThem)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search("(\\d)", "a1b2"));
    const auto copy = matcher.Clone();
    ASSERT_TRUE(matcher.Search("z", "zzz", true));
    EXPECT_EQ(matcher.MatchCount(), 3);
    EXPECT_EQ(copy->GetPattern(), "(\\d)");
    ASSERT_EQ(copy->MatchCount(), 2);
    int position = 0;
    EXPECT_EQ(copy->GetSubMatchText(2, 1, &position), "2");
    EXPECT_EQ(position, 3);
    EXPECT_EQ(copy->ReplaceMatches("#"), "a#b#");

    matcher.ReleaseMembers();
    EXPECT_EQ(matcher.MatchCount(), 0);
    EXPECT_EQ(matcher.GetPattern(), "");
    EXPECT_EQ(matcher.GetMatchText(1, &position), "");
    EXPECT_EQ(position, -2);
    EXPECT_EQ(copy->MatchCount(), 2);
}

TEST(RegexMatcherSubject, BytesThatAreNotGbkComeBackConverted)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search("a.b", "xa\x80"
                                      "b"));
    int position = 0;
    EXPECT_EQ(matcher.GetMatchText(1, &position), "a\x84\x31\xA4\x37"
                                                  "b");
    EXPECT_EQ(position, 1);
    EXPECT_EQ(matcher.ReplaceMatches("-"), "x-");
}

// 0x80, 0xFF and a lead byte before a byte that cannot follow it are characters of their own
// for the regex as for the text operations, searched as GBK bytes or in UTF-16 alike.
TEST(RegexMatcherSubject, LoneBytesStepAsTheTextOperationsDo)
{
    const std::string fffd = "\x84\x31\xA4\x37"; // U+FFFD in GB18030
    const struct
    {
        const char* name;
        std::string pattern;
        Text subject;
        std::vector<Text> matches;
    } cases[] = {
        {"bracket after 0x80", "\\[(\\d)\\]", "\x80[1]", {"[1]"}},
        {"line break after a lone lead", "^b", "a\xB0\nb", {"b"}},
        {"quote after a lone lead", "\"\\d", "\xB0\"1", {"\"1"}},
        {"each lone byte is one character", ".", "\x80\xB0\"", {fffd, fffd, "\""}},
        {"0xFF before a pair", ".", "\xFF\xD6\xD0", {fffd, G("中")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool gbkBytes : {true, false}) {
            SCOPED_TRACE(gbkBytes ? "GBK bytes allowed" : "UTF-16 only");
            RegexMatcher matcher(gbkBytes);
            ASSERT_TRUE(matcher.Search(c.pattern, c.subject));
            std::vector<Text> found;
            for (int m = 1; m <= matcher.MatchCount(); ++m) {
                found.push_back(matcher.GetMatchText(m));
            }
            EXPECT_EQ(found, c.matches);
        }
    }
}

// Texts are cut out of the GBK subject by offsets the decoder records; every kind of character
// before and after the match, at every alignment, must leave them exact.
TEST(RegexMatcherSubject, TextsExactAfterEveryKindOfCharacter)
{
    struct Filler
    {
        const char* name;
        Text bytes;
    };
    const Filler fillers[] = {
        {"ASCII", G("a")},
        {"two-byte", G("中")},
        {"two-byte with a low second byte", G("丂")},
        {"ASCII and two-byte", G("a中b")},
        {"four-byte BMP", G("\u0080")},
        {"supplementary", G("😀")},
        {"all kinds", G("中a😀\u0080丂 ")},
        {"not GB18030", Text("\x80")},
    };
    for (const auto& filler : fillers) {
        SCOPED_TRACE(filler.name);
        for (int n = 0; n < 40; ++n) {
            SCOPED_TRACE(n);
            Text before;
            for (int k = 0; k < n; ++k) {
                before += filler.bytes;
            }
            const Text after = filler.bytes + filler.bytes + filler.bytes;
            RegexMatcher matcher;
            ASSERT_TRUE(matcher.Search(G("<(中+)丂(\\w*)>"), before + G("<中中丂ab>") + after + G("<中丂>") + after));
            ASSERT_EQ(matcher.MatchCount(), 2);
            EXPECT_EQ(matcher.GetMatchText(1), G("<中中丂ab>"));
            EXPECT_EQ(matcher.GetSubMatchText(1, 1), G("中中"));
            EXPECT_EQ(matcher.GetSubMatchText(1, 2), G("ab"));
            EXPECT_EQ(matcher.GetMatchText(2), G("<中丂>"));
            EXPECT_EQ(matcher.GetSubMatchText(2, 1), G("中"));
        }
    }
}

// Long runs of mixed characters, in random order, go through the decoder's sixteen-byte steps
// at every alignment: "." must give back every character exactly, counted in code units when
// the subject has nothing beyond U+FFFF and in code points when it has.
TEST(RegexMatcherSubject, EveryCharacterOfALongMixedSubject)
{
    const std::vector<Text> bmp = {G("a"),  G(" "),      G("<"),      G("中"),     G("丂"),
                                   G("ａ"), G("\u0080"), G("\u00e9"), G("\u3000"), G("\uffff")};
    const Text astral = G("😀");
    for (const bool withAstral : {false, true}) {
        SCOPED_TRACE(withAstral ? "with a character beyond U+FFFF" : "BMP only");
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        std::vector<Text> characters;
        Text subject;
        for (int k = 0; k < 20000; ++k) {
            // Runs of one kind as well as single characters, so that whole steps are ASCII or not.
            const Text& c =
                withAstral && next() % 500 == 0 ? astral : bmp[next() % 3 == 0 ? next() % bmp.size() : k / 64 % 4];
            characters.push_back(c);
            subject += c;
        }
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.Search(".", subject));
        ASSERT_EQ(matcher.MatchCount(), static_cast<int>(characters.size()));
        for (std::size_t k = 0; k < characters.size(); ++k) {
            ASSERT_EQ(matcher.GetMatchText(static_cast<int>(k) + 1), characters[k]) << "character " << k;
        }
    }
}

// A 2 MB page on a single line: the greedy ".*" runs to the end of the line and back.
TEST(RegexMatcherLongSubject, TwoMegabyteSingleLine)
{
    std::string line;
    int n = 0;
    while (line.size() < 2 * 1024 * 1024) {
        line += "<li><a href=\"http://pan.example.com/s/" + std::to_string(n) + "\" target=\"_blank\">提取码 " +
                std::to_string(n) + "</a></li>";
        ++n;
    }
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search(G(kLinkPattern), G(line)));
    EXPECT_FALSE(matcher.LimitReached());
    ASSERT_EQ(matcher.MatchCount(), 1);
    EXPECT_EQ(matcher.GetSubMatchText(1, 1), "http://pan.example.com/s/0");
    EXPECT_EQ(matcher.GetSubMatchText(1, 2), G("提取码 " + std::to_string(n - 1)));

    ASSERT_TRUE(matcher.Search(G(kLazyLinkPattern), G(line)));
    EXPECT_FALSE(matcher.LimitReached());
    EXPECT_EQ(matcher.MatchCount(), n);
    EXPECT_EQ(matcher.GetSubMatchText(n, 2), G("提取码 " + std::to_string(n - 1)));
}

TEST(RegexMatcherLongSubject, RepeatedGroupOverTwoMegabytes)
{
    std::string line;
    for (int i = 0; i < 1024 * 1024; ++i) {
        line += "ab";
    }
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search("(ab)*", line));
    EXPECT_FALSE(matcher.LimitReached());
    ASSERT_EQ(matcher.MatchCount(), 2); // the whole line, then the empty match at its end
    EXPECT_EQ(matcher.GetMatchText(1).size(), line.size());
    EXPECT_EQ(matcher.GetSubMatchText(1, 1), "ab");
}

// Link starts without any closing element: every start scans the rest of the 2 MB line, which
// the match limit cuts short. The search ends, keeps what it found, and says so.
TEST(RegexMatcherLongSubject, LimitKeepsTheMatchesFoundBefore)
{
    std::string page = "<a href=\"http://u.cn/1\">one</a>\n<a href=\"http://u.cn/2\">two</a>\n";
    while (page.size() < 2 * 1024 * 1024) {
        page += "<a href='x' ";
    }
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.Search(G(kLinkPattern), page));
    EXPECT_TRUE(matcher.LimitReached());
    ASSERT_EQ(matcher.MatchCount(), 2);
    EXPECT_EQ(matcher.GetSubMatchText(2, 2), "two");

    // Nested quantifiers backtrack exponentially on a run without the final letter.
    ASSERT_TRUE(matcher.Search("z|(x+x+)+y", "z z " + std::string(40, 'x')));
    EXPECT_TRUE(matcher.LimitReached());
    EXPECT_EQ(AllMatches(matcher), "z()|z()");
}

// ---- GBK bytes against UTF-16 ------------------------------------------------------------

// Random expressions of every construct an ASCII pattern can write.
class PatternMaker
{
public:
    explicit PatternMaker(std::uint32_t seed) : seed_(seed) {}

    std::string Pattern()
    {
        groups_ = 0;
        // Most start with an ASCII character, so that their matches can be searched over bytes.
        static const char* const starts[] = {"", "a", "b", "<", "\\d", "[ab]"};
        const std::string out = starts[Next(sizeof starts / sizeof *starts)];
        return out + Sequence(2);
    }

    std::uint32_t Next(std::uint32_t n)
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 16) % n;
    }

private:
    std::string Sequence(int depth)
    {
        std::string out;
        const std::uint32_t terms = 1 + Next(4);
        for (std::uint32_t t = 0; t < terms; ++t) {
            out += Term(depth);
        }
        return out;
    }

    std::string Term(int depth)
    {
        static const char* const atoms[] = {"a",    "b",       "<",      ">",     " ",   "\"",    ".",
                                            "\\s",  "\\S",     "\\w",    "\\W",   "\\d", "\\D",   "[^<]",
                                            "[ab]", "[^a\\s]", "[\\S,]", "[\\W]", "[^]", "[A-C]", "[^\\d>]"};
        static const char* const assertions[] = {"\\b", "\\B", "^", "$"};
        static const char* const quantifiers[] = {"", "", "*", "+", "?", "*?", "+?", "{2}", "{1,3}", "{2,}"};
        const std::uint32_t kind = Next(10);
        if (kind == 0) {
            return assertions[Next(4)];
        }
        if (kind == 1 && groups_ > 0) {
            return "\\" + std::to_string(1 + Next(groups_));
        }
        std::string atom;
        if (kind == 2 && depth > 0) {
            const std::uint32_t group = Next(4);
            if (group == 0) {
                ++groups_;
                atom = "(" + Sequence(depth - 1) + ")";
            } else if (group == 1) {
                atom = "(?:" + Sequence(depth - 1) + "|" + Sequence(depth - 1) + ")";
            } else {
                return std::string(group == 2 ? "(?=" : "(?!") + Sequence(depth - 1) + ")";
            }
        } else {
            atom = atoms[Next(sizeof atoms / sizeof *atoms)];
        }
        return atom + quantifiers[Next(sizeof quantifiers / sizeof *quantifiers)];
    }

    std::uint32_t seed_;
    int groups_ = 0;
};

// Everything a caller can read of a search: matches, groups, positions and a replacement.
std::string Everything(const RegexMatcher& matcher)
{
    std::string out = AllMatches(matcher) + " #";
    for (int i = 1; i <= matcher.MatchCount(); ++i) {
        int position = 0;
        matcher.GetMatchText(i, &position);
        out += " " + std::to_string(position);
        for (int g = 1; g <= matcher.SubMatchCount(); ++g) {
            matcher.GetSubMatchText(i, g, &position);
            out += "," + std::to_string(position);
        }
    }
    return out + " # " + text::GbkToUtf8(matcher.ReplaceMatches("[$1|$&|$`]"));
}

// Up to 39 characters: those the random patterns name, and some beyond ASCII.
std::string RandomSubject(PatternMaker& maker)
{
    const char* const characters[] = {"a", "b", "B", "<",  ">",  " ",      "\n", "\"",
                                      "1", "_", ",", "中", "文", "\u3000", "ａ", "Ａ"};
    std::string subject;
    const std::uint32_t length = maker.Next(40);
    for (std::uint32_t c = 0; c < length; ++c) {
        subject += characters[maker.Next(sizeof characters / sizeof *characters)];
    }
    return subject;
}

// Subjects of ASCII and two-byte characters with high second bytes are searched byte by byte;
// every way a repeat could stop inside a character, or a match begin inside one, must give
// what the UTF-16 search gives.
TEST(RegexMatcherBytes, SameAsUtf16ForRandomExpressions)
{
    PatternMaker maker(2024);
    int searched = 0;
    for (int k = 0; k < 20000; ++k) {
        const std::string pattern = maker.Pattern();
        const std::string subject = RandomSubject(maker);
        const bool caseSensitive = maker.Next(2) == 0;
        const bool multiline = maker.Next(2) == 0;
        SCOPED_TRACE("pattern " + pattern + " over \"" + subject + "\"" + (caseSensitive ? " case-sensitive" : "") +
                     (multiline ? " multiline" : ""));
        RegexMatcher bytes(true);
        RegexMatcher utf16(false);
        const bool valid = utf16.Search(G(pattern), G(subject), caseSensitive, multiline);
        ASSERT_EQ(bytes.Search(G(pattern), G(subject), caseSensitive, multiline), valid);
        searched += valid ? 1 : 0;
        ASSERT_EQ(Everything(bytes), Everything(utf16));
    }
    EXPECT_GT(searched, 15000);
}

// Every match and group of the translation over UTF-16, as "start,end;" runs joined by "|".
std::string TranslationMatches(const std::u16string& pattern, const std::u16string& subject, bool caseSensitive,
                               bool codePoints)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::uint32_t options =
        PCRE2_MATCH_UNSET_BACKREF | (caseSensitive ? 0 : PCRE2_CASELESS) | (codePoints ? PCRE2_UTF : 0);
    const textaccess::CodePtr<char16_t> code(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()),
                                                              pattern.size(), options, &error, &errorOffset, nullptr));
    if (!code) {
        return "not compiled";
    }
    const std::unique_ptr<pcre2_match_data_16, decltype(&pcre2_match_data_free_16)> data(
        pcre2_match_data_create_from_pattern_16(code.get(), nullptr), &pcre2_match_data_free_16);
    std::string out;
    std::size_t from = 0;
    while (from <= subject.size()) {
        const int rc = pcre2_match_16(code.get(), reinterpret_cast<PCRE2_SPTR16>(subject.data()), subject.size(), from,
                                      0, data.get(), nullptr);
        if (rc <= 0) {
            out += rc == PCRE2_ERROR_NOMATCH ? "" : "error " + std::to_string(rc);
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data.get());
        for (int g = 0; g < rc; ++g) {
            out += std::to_string(ovector[2 * g]) + "," + std::to_string(ovector[2 * g + 1]) + ";";
        }
        out += "|";
        from = ovector[1] == ovector[0] ? ovector[1] + 1 : ovector[1];
    }
    return out;
}

// A repeat written possessive because it never gives back matches what the greedy one matches.
TEST(RegexMatcherTranslation, PossessiveRepeatsMatchAsGreedyOnes)
{
    PatternMaker maker(7);
    int differing = 0;
    for (int k = 0; k < 20000; ++k) {
        const std::string pattern = maker.Pattern();
        const std::string subject = RandomSubject(maker);
        const bool caseSensitive = maker.Next(2) == 0;
        const bool codePoints = maker.Next(2) == 0;
        textaccess::EcmaOptions options{maker.Next(2) == 0, !caseSensitive,
                                        codePoints ? textaccess::SubjectUnits::CodePoints
                                                   : textaccess::SubjectUnits::CodeUnits};
        const auto possessive = textaccess::TranslateEcmaPattern(text::Utf8ToUtf16(pattern), options);
        options.possessiveRepeats = false;
        const auto greedy = textaccess::TranslateEcmaPattern(text::Utf8ToUtf16(pattern), options);
        ASSERT_EQ(possessive.has_value(), greedy.has_value());
        if (!possessive || possessive->pcrePattern == greedy->pcrePattern) {
            continue;
        }
        ++differing;
        SCOPED_TRACE("pattern " + pattern + " over \"" + subject + "\"");
        const std::u16string subject16 = text::Utf8ToUtf16(subject);
        EXPECT_EQ(TranslationMatches(possessive->pcrePattern, subject16, caseSensitive, codePoints),
                  TranslationMatches(greedy->pcrePattern, subject16, caseSensitive, codePoints));
    }
    EXPECT_GT(differing, 0) << "no pattern had a repeat written possessive";
}

// ---- comparison with the ECMAScript engine on this machine -------------------------------

const char* const kNodeScript = R"JS(
const fs = require('fs');
const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
const unhex = (h) => Buffer.from(h, 'hex').toString('utf8');
const out = [];
for (const line of fs.readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (!line) continue;
  const [flags, pattern, subject] = line.split(' ');
  const re = new RegExp(unhex(pattern), flags.replace('-', ''));
  const s = unhex(subject);
  const found = [];
  let m;
  while ((m = re.exec(s)) !== null) {
    found.push(m);
    if (!re.global) break;
    if (m[0].length === 0) re.lastIndex++;
  }
  out.push(String(found.length));
  for (const f of found) {
    const groups = f.map((g) => (g === undefined ? '-' : 'x' + hex(g)));
    out.push(['@' + hex(s.slice(0, f.index)), ...groups].join(' '));
  }
}
process.stdout.write(out.join('\n') + '\n');
)JS";

std::string Hex(std::string_view s)
{
    std::string out;
    for (unsigned char c : s) {
        out += "0123456789abcdef"[c >> 4];
        out += "0123456789abcdef"[c & 15];
    }
    return out;
}

std::string Unhex(std::string_view h)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
        out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    }
    return out;
}

struct NodeCase
{
    std::string pattern;
    std::string subject;
    bool caseSensitive = false;
    bool multiline = true;
    bool global = true;
};

std::string RunNode(const std::vector<NodeCase>& cases)
{
    const std::string dir = testing::TempDir();
    const std::string script = dir + "/regex_matcher_node.js";
    const std::string input = dir + "/regex_matcher_node.txt";
    std::ofstream(script) << kNodeScript;
    {
        std::ofstream in(input);
        for (const auto& c : cases) {
            std::string flags =
                std::string(c.global ? "g" : "") + (c.caseSensitive ? "" : "i") + (c.multiline ? "m" : "");
            in << (flags.empty() ? "-" : flags) << ' ' << Hex(c.pattern) << ' ' << Hex(c.subject) << '\n';
        }
    }
    // V8's compiled matcher has been seen to miss a match its interpreter finds: the interpreter
    // is the reference.
    const std::string command = "node --regexp-interpret-all '" + script + "' '" + input + "'";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) {
        return {};
    }
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, n);
    }
    return output;
}

bool NodeAvailable()
{
    return std::system("command -v node >/dev/null 2>&1") == 0;
}

TEST(RegexMatcherNode, SameMatchesAndGroupsAsNode)
{
    if (!NodeAvailable()) {
        GTEST_SKIP() << "node is not on PATH";
    }
    const std::vector<std::string> subjects = {
        R"(<li><a href="http://pan.example.com/s/1aB" target="_blank">提取码：x7y8</a></li>)",
        R"(<LI><A HREF='HTTP://PAN.EXAMPLE.COM/S/2' TARGET='_blank'>PW 1234</A></LI>)",
        R"(<a href="http://u.cn/1">one</a> <a href="http://u.cn/2">two</a> <a href="http://u.cn/3"></a>)",
        "<a href=\"http://u.cn/1\">first line\nsecond line</a>\n<p>between</p>\n<a href='http://u.cn/2'>x</a>",
        "<a href=\"http://u.cn/1\"\u3000target=\"_blank\">全角空格</a>\n<a "
        "href=\"http://u.cn/2\"\u00a0class=\"x\">nbsp</a>",
        "<a href=\"http://u.cn/a b\">blank in address</a>\r\n<a href=http://u.cn/q target=x>unquoted</a>\r\n",
        "<div>\u4e2d\u6587\u6807\u9898</div><a href = \"http://u.cn/\u4e2d\">\u4e0b\u8f7d \U0001F600</a>\u2028<a "
        "href=\"u\">t</a>",
        "<a href=\"\"\"http://u.cn/q\"\">quotes</a><a href=\"x\">>y</a>",
    };
    std::vector<NodeCase> cases;
    for (const auto& pattern : {kLinkPattern, kLazyLinkPattern}) {
        for (const auto& subject : subjects) {
            cases.push_back({pattern, subject});
        }
        std::string all;
        for (const auto& subject : subjects) {
            all += subject + "\n";
        }
        cases.push_back({pattern, all});
    }
    for (const auto& c : kDialectCases) {
        // Astral characters are one character here and two units in ECMAScript.
        if (c.valid && std::string_view(c.name).find("astral") == std::string_view::npos) {
            cases.push_back({c.pattern, c.subject, c.caseSensitive, c.multiline, c.global});
        }
    }

    // Ignoring case as ECMAScript canonicalises; positions of repeated and empty matches.
    const NodeCase edges[] = {
        {"[\\u0080-\\uffff]", "kKsS\u212a\u017f\u4e2d"},
        {"[^\\u0080-\\uffff]", "kKsS\u212a\u017f\u4e2d"},
        {"\u4e2d[a-z]", "\u4e2d\u212a \u4e2ds \u4e2d\u017f \u4e2dK"},
        {"\u4e2d[^k]", "\u4e2d\u212a \u4e2dk \u4e2dK"},
        {"\u4e2d[^\\u212a]", "\u4e2dk \u4e2dK \u4e2d\u212a \u4e2d\u017f \u4e2ds"},
        {"\u4e2d[^\\u017fa-j]", "\u4e2dk \u4e2dS \u4e2d\u212a \u4e2d\u017f \u4e2dB"},
        {"\u4e2dk|\u4e2ds", "\u4e2d\u212a \u4e2dK \u4e2d\u017f \u4e2dS"},
        {"\u4e2d\\u212a|\u4e2d\\u017f", "\u4e2dk \u4e2dK \u4e2d\u212a \u4e2ds \u4e2d\u017f"},
        {"\u4e2d[\\W]", "\u4e2dk \u4e2d\u212a \u4e2d\u017f"},
        {"\u4e2d[\\w]", "\u4e2dk \u4e2d\u212a \u4e2d\u017f"},
        {"\u4e2d[\\S]", "\u4e2dk \u4e2d\u212a"},
        {"\u03c9|\u00e5|\u03b8|\u00df", "\u2126\u03a9 \u212b\u00c5 \u03f4\u03d1\u0398 \u1e9e\u00df"},
        {"\\u2126|\\u212b|\\u03f4|\\u1e9e", "\u2126\u03a9\u03c9 \u212b\u00e5 \u03f4\u03b8 \u1e9e\u00df"},
        {"[\u03a9-\u03c9]", "\u2126\u03a9 \u03f4\u03b8"},
        {"[^\u00e5\u00df]", "\u212b\u00c5\u1e9e\u00df"},
        {"\u4e2d[\\W]", "\u4e2d\u2126 \u4e2d\u00e5 \u4e2dK"},
        {"(.)\\1", "\u03a3\u03c3 \u03a3\u03c2 aA \u4e2d\u4e2d"},
        {"(\\w)(.)\\2", "a\u03a3\u03c3"},
        {"(.)\\1", "\u03a3\u03c3", true},
        // Greek letters with iota subscript match only themselves, in every form.
        {"\u1f88|\u1fbc", "\u1f80\u1f88\u1f08 \u1fb3\u1fbc"},
        {"\\u1f80|\\u1ff3", "\u1f80\u1f88 \u1ff3\u1ffc"},
        {"[\u1f88-\u1f8f\u1fcc]+", "\u1f80\u1f85\u1f8a\u1f8f\u1fc3\u1fcc"},
        {"\u4e2d[^\u1f80\u1fa8]", "\u4e2d\u1f88 \u4e2d\u1f80 \u4e2d\u1fa0 \u4e2d\u1fa8 \u4e2dx"},
        {"(.)\\1", "\u1f88\u1f80 \u1fbc\u1fb3 \u1ff3\u1ff3 \u1fa0\u1fa8 \u03a3\u03c3"},
        // A back reference pairs the signs and letters of ECMAScript's case groups as it does.
        {"(.)\\1", "k\u212a kK \u017fs \u212b\u00e5 \u00c5\u00e5 \u1e9e\u00df"},
        {"(..)\\1", "a\u212aAk ak\u212ak"},
        // Case pairs newer than PCRE2's Unicode tables, and astral letters, which ECMAScript never pairs.
        {"\u019b|\\ua7cb|[\u1c89\ua7d2]", "\u019b\ua7dc\u0264\ua7cb\u1c8a\ua7d3\ua7d4"},
        {"\u4e2d[^\ua7cc-\ua7ce]", "\u4e2d\ua7cd \u4e2d\ua7cf \u4e2d\ua7cc"},
        {"\U00010400", "\U00010428 \U00010400"},
        // An astral letter whose low sixteen bits are a letter of a case group is still itself.
        {"\U0001006B|\U00010073", "kK\u212a s\u017f \U0001006B\U00010073"},
        // An iteration of a repeat that matches the empty string fails once the least count is met.
        {"(a?b?\?)*", "ab"},
        {"(?:(?=(abc)))?a", "abc"},
        {"(a|)+b", "ab"},
        {"(a*)*", "b"},
        {"(a*)+", "b"},
        {"(a|b?)*c", "abc"},
        {"(a|b?)+c", "abc"},
        {"(?:a|())*", "aa"},
        {"(\\1a|)*", "aaa"},
        {"(a*?)*", "aa"},
        {"(?:()|a)*x", "aax"},
        {"(a|)*?b", "aab"},
        {"(?:(a|b?)(c?))*d", "abccd"},
        {"((a?)*)*x", "aax"},
        {"(?:a|(?=b)|c)*b", "acab"},
        {"(a?|b)?\?c", "c"},
        {"(x?){0,3}y", "xxy"},
        {"(a?\?)+", "a"},
        {"(|a)+", "aa"},
        {"((a?\?)+)+", "a"},
        {"(a?\?)+(b?\?)+", "ab"},
        {"(a?\?)+?", "a"},
        {"(?:a|b?\?)+c", "abc"},
        {"(a?){2,}", "aa"},
        {"(a?){2,3}b", "aab"},
        {"(?:a?){2,}x", "aax"},
        {"(a?){3}", "aa"},
        {"x(?:|b+?|a){2,}", "xaaa"},
        {"a", "aaaa"},
        {"$", "abc"},
        {"x*", "\u4e2da"},
        {"\\b", "\u4e2d ab c"},
    };
    cases.insert(cases.end(), std::begin(edges), std::end(edges));

    std::istringstream node(RunNode(cases));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE("pattern " + c.pattern + " over " + c.subject);
        std::string line;
        ASSERT_TRUE(std::getline(node, line)) << "node gave no answer";
        const int count = std::stoi(line);
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.Search(G(c.pattern), G(c.subject), c.caseSensitive, c.multiline, c.global));
        EXPECT_EQ(matcher.MatchCount(), count);
        for (int i = 1; i <= count; ++i) {
            ASSERT_TRUE(std::getline(node, line));
            std::istringstream fields(line);
            std::string field;
            ASSERT_TRUE(fields >> field);
            int position = -1;
            matcher.GetMatchText(i, &position);
            EXPECT_EQ(position, static_cast<int>(G(Unhex(field.substr(1))).size())) << "position of match " << i;
            int group = 0;
            while (fields >> field) {
                const Text expected = field == "-" ? Text() : G(Unhex(field.substr(1)));
                const Text ours = group == 0 ? matcher.GetMatchText(i) : matcher.GetSubMatchText(i, group);
                EXPECT_EQ(text::GbkToUtf8(ours), text::GbkToUtf8(expected)) << "match " << i << " group " << group;
                ++group;
            }
            EXPECT_EQ(group - 1, matcher.SubMatchCount());
        }
    }
}

} // namespace
