#include "search/page_links.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "search/search_texts.h"
#include "text/codepage.h"
#include "textaccess/json_document.h"
#include "textaccess/regex_matcher.h"

namespace {

using text::Text;
using text::Utf8ToGbk;

TEST(PageLinksText, ReferencesDecodedAndVisibleTextRead)
{
    struct Case
    {
        const char* name;
        Text (*read)(std::string_view);
        std::string in; // UTF-8
        std::string out;
    };
    const auto decode = &search::DecodeCharacterReferences;
    const auto visible = &search::VisibleText;
    const Case cases[] = {
        {"the named ones text uses", decode, "&amp;&lt;&gt;&quot;&#39;&apos;", "&<>\"''"},
        {"no-break space", decode, "a&nbsp;b", "a\u00a0b"},
        {"decimal and hex", decode, "&#58;&#x4E2D;&#X4e2d;&#20013;", ":中中中"},
        {"a numeric one without its semicolon", decode, "&#58abc", ":abc"},
        {"beyond the BMP", decode, "&#x1F600;", "\U0001F600"},
        {"no character", decode, "&#0;&#xD800;&#x110000;&#99999999999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"unknown or unfinished names stay", decode, "&bogus; &amp &; &#; &#x;", "&bogus; &amp &; &#; &#x;"},
        {"in an address", decode, "https://x/s/1?pwd=ab&amp;t=2", "https://x/s/1?pwd=ab&t=2"},
        {"Chinese around", decode, "提取码&#58;码", "提取码:码"},
        {"tags removed", visible, "<span class=\"icon\"></span>提取码 <b>1234</b>", "提取码 1234"},
        {"a > inside a tag's quoted value", visible, "<i title=\"a>b\">x</i>y", "xy"},
        {"a < that starts no tag is text", visible, "1 < 2 <3", "1 < 2 <3"},
        {"comments and declarations", visible, "<!-- c -->a<!x>b", "ab"},
        {"blanks folded and trimmed", visible, " \t a \r\n\f b  ", "a b"},
        {"no-break spaces are blanks", visible, "&nbsp;a\u00a0&nbsp;b&#160;", "a b"},
        {"a decoded tag is text", visible, "&lt;b&gt;x", "<b>x"},
        {"an unclosed tag hides the rest", visible, "a<b x", "a"},
        {"nothing", visible, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(Utf8ToGbk(c.in)), Utf8ToGbk(c.out));
    }
}

// ---- the pattern against V8 ----------------------------------------------------------------

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Every match of `pattern` over each subject as node finds them with the flags the detail page
// searches with, as JSON: per subject, per match, its groups (null when a group took no part).
const char* const kOracle = R"JS(
const fs = require('fs');
const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const result = input.subjects.map((subject) => {
  const re = new RegExp(input.pattern, 'gim');
  const matches = [];
  let m;
  while ((m = re.exec(subject)) !== null) {
    matches.push(Array.from(m, (g) => (g === undefined ? null : g)));
    if (m[0].length === 0) re.lastIndex++;
  }
  return matches;
});
process.stdout.write(JSON.stringify({ subjects: result }));
)JS";

std::string RunOracle(const std::vector<std::string>& subjects)
{
    const std::string dir = testing::TempDir();
    const std::string script = dir + "/link_pattern_oracle.js";
    const std::string input = dir + "/link_pattern_oracle.json";
    std::ofstream(script) << kOracle;
    {
        std::ofstream out(input, std::ios::binary);
        out << "{\"pattern\":" << JsonString(text::GbkToUtf8(search::kLinkPattern)) << ",\"subjects\":[";
        for (std::size_t i = 0; i < subjects.size(); ++i)
            out << (i ? "," : "") << JsonString(subjects[i]);
        out << "]}";
    }
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(("node '" + script + "' '" + input + "'").c_str(), "r"),
                                                  &pclose);
    std::string output;
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, n);
    return output;
}

// Lines of one to three link-like elements, each put together from the pieces real and broken
// link markup is made of.
std::vector<std::string> RandomLines(std::size_t count)
{
    const std::vector<std::string> starts = {"<a", "<a", "<a", "<A", "<ab", "<"};
    const std::vector<std::string> blanks = {" ", " ", " ", "  ", "\t", "\n", "\u3000", "\r\n", ""};
    const std::vector<std::string> attributes = {
        "href=\"u\"",   "href=\"u\"", "href=\"u\"", "href=\"u\"",    "HREF = 'v'",    "href='v'", "href=u", "href",
        "href=\"\"",    "x",          "x=y",        "title=\"a>b\"", "data-href='w'", "t='<a'",   "x=\"",   "z=\"1\"",
        "hrefx=\"no\"", "=",          "/",
    };
    const std::vector<std::string> tagEnds = {">", ">", ">", ">", "/>", " >", "", "\">"};
    const std::vector<std::string> inner = {"pw", "<i>", "</i>", "中", "&amp;", "<abbr>", "\n", "<a ", "</a", "<", " "};
    const std::vector<std::string> closes = {"</a>", "</a>", "</a>", "</a>", "</A >", "</a", "", "</ab>"};
    std::mt19937 rng(20261230);
    const auto pick = [&rng](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line;
        for (std::size_t e = 1 + rng() % 3; e > 0; --e) {
            line += pick(inner) + pick(starts);
            for (std::size_t a = rng() % 4; a > 0; --a)
                line += pick(blanks) + pick(attributes);
            line += pick(tagEnds);
            for (std::size_t k = rng() % 4; k > 0; --k)
                line += pick(inner);
            line += pick(closes);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(LinkPattern, SameMatchesAndGroupsAsV8)
{
    if (std::system("command -v node >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "node is not on PATH";
    std::vector<std::string> subjects = {
        "<a href=\"U\"><span class=\"icon\"></span>提取码 1234</a>",
        "<a href=\"U\"><img src=\"x.png\"></a>",
        "<a href=\"U\" title=\"a>b\">pwG</a>",
        "<a href=\"https://x/s/1?pwd=ab&amp;t=2\">…</a>",
        "<a href='U' target='_blank'>abcd</a> <A HREF = \"V\">EFGH</A>",
        "<a href=http://u/1 target=x>abcd</a>",
        "<a class=\"dl\" data-href=\"no\" href=\"U\" x=y z>x</a><a href=\"U\"\u3000target=\"_blank\">全角</a>",
        "<a href=\"U\">\n  提取码\n  1234\n</a>\n<a href=\"open\">open <a href=\"U\">shut</a>",
        "<a href=\"x\"><a href=\"x\"><a href=\"x\"><a href=\"y\">five</a>",
        "<a title=\"<a href='in'>t</a>\" href=\"out\">o</a>",
    };
    for (std::string& line : RandomLines(600))
        subjects.push_back(std::move(line));
    textaccess::JsonDocument v8;
    ASSERT_TRUE(v8.LoadUtf8(RunOracle(subjects))) << "node gave no answer";
    ASSERT_EQ(v8.GetArraySize("subjects"), static_cast<int>(subjects.size()));
    std::size_t matched = 0;
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        SCOPED_TRACE("subject " + std::to_string(s) + ": " + subjects[s]);
        const std::string at = "subjects[" + std::to_string(s) + "]";
        for (const bool gbkBytes : {true, false}) {
            textaccess::RegexMatcher matcher(gbkBytes);
            ASSERT_TRUE(matcher.Search(search::kLinkPattern, Utf8ToGbk(subjects[s])));
            ASSERT_EQ(matcher.MatchCount(), v8.GetArraySize(at)) << (gbkBytes ? "GBK bytes" : "UTF-16");
            for (int m = 1; m <= matcher.MatchCount(); ++m) {
                for (int g = 0; g <= 3; ++g) {
                    const Text expected = v8.GetText(at + "[" + std::to_string(m - 1) + "][" + std::to_string(g) + "]");
                    const Text ours = g == 0 ? matcher.GetMatchText(m) : matcher.GetSubMatchText(m, g);
                    EXPECT_EQ(ours, expected) << "match " << m << " group " << g;
                }
            }
        }
        matched += static_cast<std::size_t>(v8.GetArraySize(at));
    }
    EXPECT_GT(matched, 100u) << "the random lines hardly match: they test too little";
}

std::string Repeated(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Lines that make a pattern which reads a start more than one way, or lets one start tag read
// into the next, work for minutes: each must stay far inside the search's limits.
TEST(ReadPageLinks, HostileLinesReachNoLimitAndHideNothing)
{
    struct Case
    {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"unclosed elements", Repeated("<a href=\"x\">", 3000)},
        {"unquoted values holding starts", Repeated("<a x=", 20000) + ">"},
        {"starts in either quote", Repeated("<a x='<a y=\"", 10000) + ">"},
        {"one tag of many hrefs", "<a" + Repeated(" href=\"u\"", 20000) + ">x"},
        {"one tag of many names", "<a" + Repeated(" x", 100000) + ">x"},
        {"many tags of many names", Repeated("<a x x x x x x x x x x x x x x x x x x x", 10000)},
        {"unclosed elements holding tags", Repeated("<a href=\"/t\" class=\"t\">t<br><i>tt</i>", 5000)},
    };
    std::string links;
    std::vector<search::Row> expected;
    for (int i = 1; i <= 5; ++i) {
        links += "<p><a href=\"https://pan.test/s/" + std::to_string(i) + "\">pw</a></p>\n";
        expected.push_back({"https://pan.test/s/" + std::to_string(i), "pw"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const search::PageLinks read = search::ReadPageLinks(c.line + "\n" + links, 100);
        EXPECT_EQ(read.rows, expected);
        EXPECT_FALSE(read.partial);
    }
}

// An element holding millions of tags: its text repeats never give back, so the engine keeps
// no step for going back through them and the element is read whole.
TEST(ReadPageLinks, ReadsAnElementOfMillionsOfTags)
{
    std::string page = "<a href=\"https://pan.test/big\">";
    for (int i = 0; i < 3'000'000; ++i)
        page += "<i>";
    page += "</a>";
    const search::PageLinks links = search::ReadPageLinks(page, 100);
    ASSERT_EQ(links.rows.size(), 1u);
    EXPECT_EQ(links.rows[0][0], "https://pan.test/big");
    EXPECT_FALSE(links.partial);
}

TEST(ReadPageLinks, StopsAtTheRowLimit)
{
    std::string page;
    for (int i = 0; i < 10; ++i)
        page += "<a href=\"u" + std::to_string(i) + "\">p</a>\n";
    const search::PageLinks links = search::ReadPageLinks(page, 3);
    ASSERT_EQ(links.rows.size(), 3u);
    EXPECT_EQ(links.rows[2][0], "u2");
    EXPECT_FALSE(links.partial);
}

// Elements without an address give no row but are matches: a page of many of them is read in
// stretches of a few more matches than the rows, each going on after the last, so none is held
// whole and the link after them is still found; a cancelled reading stops between stretches.
TEST(ReadPageLinks, ManyElementsAreReadInStretchesThatACancelStops)
{
    std::string page;
    for (int i = 0; i < 30; ++i)
        page += "<a href=''></a>";
    page += "<a href='last'>found</a>";

    const search::PageLinks whole = search::ReadPageLinks(page, 10);
    ASSERT_EQ(whole.rows.size(), 1u);
    EXPECT_EQ(whole.rows[0][0], "last");
    EXPECT_EQ(whole.rows[0][1], "found");
    EXPECT_FALSE(whole.partial);
    EXPECT_FALSE(whole.cut);

    int asked = 0;
    const search::PageLinks stopped = search::ReadPageLinks(page, 10, [&asked] { return ++asked > 1; });
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(stopped.rows.empty());
}

} // namespace
