#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "search/answers.h"
#include "search/search_texts.h"
#include "text/codepage.h"
#include "textaccess/json_document.h"

namespace {

using search::Row;
using text::Utf8ToGbk;

search::Bytes Body(std::string_view utf8)
{
    return text::ToBytes(utf8);
}

Row GbkRow(std::initializer_list<const char*> utf8Cells)
{
    Row row;
    for (const char* cell : utf8Cells)
        row.push_back(Utf8ToGbk(cell));
    return row;
}

TEST(ReadSearchAnswer, GivesOneRowPerHitInAnswerOrder)
{
    const auto outcome = search::ReadSearchAnswer(Body(R"({"result":{"list":[
        {"title":"甲","link":"http://x/1","tags":[{"title":"电影"},{"title":"别的"}]},
        {"title":"乙","link":"http://x/2","tags":[]},
        {"title":"丙","link":"http://x/3","tags":[{"title":"软件"}],"extra":1}]}})"),
                                                  200);
    const std::vector<Row> expected = {GbkRow({"电影", "甲", "http://x/1"}), GbkRow({"", "乙", "http://x/2"}),
                                       GbkRow({"软件", "丙", "http://x/3"})};
    EXPECT_EQ(outcome.rows, expected);
    EXPECT_EQ(outcome.notice, "");
}

// Whatever the shape of an answer, its rows are what the three paths of every hit read.
TEST(ReadSearchAnswer, ReadsEveryShapeAsTheHitsPathsRead)
{
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const std::string cases[] = {
        R"({"code":0,"result":{"list":[{"id":1,"title":"甲","link":"l","tags":[{"title":"电影","color":"#1"}],"desc":"x"}]}})",
        R"({"result":{"list":[{"title":{"a":1,"b":["乙"]},"link":7.5,"tags":{"0":{"title":true,"c":1}}}]}})",
        R"({"result":{"list":{"length":2,"0":{"title":"a","x":1},"1":{"link":"b"},"2":{"title":"c"}}}})",
        R"({"result":{"list":[{"title":"first","x":0,"title":"last","tags":"电影"}],"list":[{"title":"c"}]}})",
        R"({"result":{"list":[{"title":-0,"link":"-0","tags":[null,{"title":"x"}]}]}})",
        R"({"x":"\ud800","result":{"list":[{"title":"a\ud83d\ude00","link":"l"}]}})",
        R"({"x":)" + deep + R"(,"result":{"list":[{"title":"a","tags":[{"title":[1,{"z":"电"}]}]}]}})",
        R"({"result":{"list":{"length":{"n":1}}}})",
        R"({"result":{"list":"甲乙"}})",
    };
    for (const std::string& answer : cases) {
        SCOPED_TRACE(answer.substr(0, 80));
        textaccess::JsonDocument whole;
        whole.LoadUtf8(answer);
        std::vector<Row> expected;
        for (int i = 0; i < whole.GetArraySize("result.list"); ++i) {
            const std::string hit = "result.list[" + std::to_string(i) + "]";
            expected.push_back(
                {whole.GetText(hit + ".tags[0].title"), whole.GetText(hit + ".title"), whole.GetText(hit + ".link")});
        }
        EXPECT_EQ(search::ReadSearchAnswer(Body(answer), 200).rows, expected);
    }
}

TEST(ReadSearchAnswer, ReadsABorrowedBodyAsAGivenOne)
{
    const search::Bytes body = Body(R"({"result":{"list":[{"title":"甲","link":"http://x/1"}]}})");
    const search::Bytes before = body;
    const auto borrowed = search::ReadSearchAnswer(body, 200);
    EXPECT_EQ(body, before);
    search::Bytes given = body;
    const auto taken = search::ReadSearchAnswer(std::move(given), 200);
    EXPECT_EQ(borrowed.rows, std::vector<Row>{GbkRow({"", "甲", "http://x/1"})});
    EXPECT_EQ(taken.rows, borrowed.rows);
    EXPECT_EQ(taken.notice, borrowed.notice);
}

TEST(ReadSearchAnswer, TellsAFailedRequestFromAnEmptyResult)
{
    struct Case
    {
        const char* name;
        std::string body;
        int status;
        std::string_view notice;
    };
    const Case cases[] = {
        {"no answer", "", 0, search::kSearchUnreachableNotice},
        {"no answer but bytes", R"({"result":{"list":[{"title":"a"}]}})", 0, search::kSearchUnreachableNotice},
        {"server error", R"({"result":{"list":[{"title":"a"}]}})", 500, search::kSearchBadAnswerNotice},
        {"not json", "<html>busy</html>", 200, search::kSearchBadAnswerNotice},
        {"empty body", "", 200, search::kSearchBadAnswerNotice},
        {"empty list", R"({"result":{"list":[]}})", 200, search::kNoHitsNotice},
        {"no list", R"({"result":{}})", 200, search::kNoHitsNotice},
        {"list is an object", R"({"result":{"list":{"title":"a"}}})", 200, search::kNoHitsNotice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = search::ReadSearchAnswer(Body(c.body), c.status);
        EXPECT_TRUE(outcome.rows.empty());
        EXPECT_EQ(outcome.notice, c.notice);
    }
}

TEST(ReadSearchAnswer, ReadsTheBodyOnlyUpToItsFirstNul)
{
    std::string body = R"({"result":{"list":[{"title":"a","link":"l"}]}})";
    body += '\0';
    body += "garbage";
    const auto outcome = search::ReadSearchAnswer(Body(body), 200);
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_EQ(outcome.rows[0][1], "a");
}

TEST(ReadHomeConfig, FollowsEveryGroupWithADivider)
{
    const std::string divider(search::kDividerRow);
    struct Case
    {
        const char* name;
        std::string body;
        std::string announcement;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"two groups",
         R"({"result":{"topInfo":"公告","hotKeyword":[{"keywords":["a","b"]},{"keywords":["c"]}]}})",
         Utf8ToGbk("公告"),
         {{"a"}, {"b"}, {divider}, {"c"}, {divider}}},
        {"one empty group", R"({"result":{"hotKeyword":[{"keywords":[]}]}})", "", {{divider}}},
        {"group without keywords",
         R"({"result":{"hotKeyword":[{"name":"x"},{"keywords":["y"]}]}})",
         "",
         {{divider}, {"y"}, {divider}}},
        {"number and null keywords",
         R"({"result":{"hotKeyword":[{"keywords":[12,null]}]}})",
         "",
         {{"12"}, {""}, {divider}}},
        {"no groups", R"({"result":{"topInfo":"t","hotKeyword":{"keywords":["a"]}}})", "t", {}},
        {"empty body", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto config = search::ReadHomeConfig(Body(c.body));
        EXPECT_EQ(config.announcement, c.announcement);
        EXPECT_EQ(config.rows, c.rows);
    }
}

// The answer shapes whose trees cost the most per byte, each just under the 64 MiB body cap.
std::vector<std::pair<const char*, std::string>> HostileAnswers()
{
    constexpr std::size_t kCap = std::size_t{64} << 20;
    const auto fill = [&](std::string head, std::string_view item, std::string_view tail) {
        head.reserve(kCap);
        while (head.size() + item.size() + 1 + tail.size() < kCap) {
            if (head.back() != '[')
                head += ',';
            head += item;
        }
        return head += tail;
    };
    std::string nested = R"({"result":{"list":)";
    const std::size_t depth = (kCap - nested.size() - 2) / 2;
    nested += std::string(depth, '[') + std::string(depth, ']') + "}}";
    return {
        {"nested arrays", std::move(nested)},
        {"numbers", fill(R"({"result":{"list":[)", "1", "]}}")},
        {"empty hits", fill(R"({"result":{"list":[)", "{}", "]}}")},
        {"empty strings", fill(R"({"result":{"list":[)", "\"\"", "]}}")},
        {"small objects", fill(R"({"result":{"list":[)", R"({"a":1})", "]}}")},
    };
}

TEST(ReadSearchAnswer, AnAnswerWhoseDocumentPassesTheBudgetSaysSoInTheList)
{
    for (auto& [name, answer] : HostileAnswers()) {
        SCOPED_TRACE(name);
        const auto outcome = search::ReadSearchAnswer(Body(answer), 200);
        EXPECT_TRUE(outcome.rows.empty());
        EXPECT_EQ(outcome.notice, search::kSearchTooLargeNotice);
        const auto config = search::ReadHomeConfig(
            Body(R"({"result":{"topInfo":"t","hotKeyword":[{"keywords":)" + answer.substr(answer.find(":[") + 1)));
        EXPECT_TRUE(config.rows.empty());
        EXPECT_EQ(config.announcement, "");
        EXPECT_EQ(config.notice, search::kHotKeywordsTooLargeNotice);
    }
}

TEST(ReadSearchAnswer, ACancelledReadStopsAndGivesNothing)
{
    std::string answer = R"({"result":{"list":[)";
    for (int i = 0; i < 50'000; ++i)
        answer += std::string(i ? "," : "") + R"({"title":"t","link":"http://h/x","tags":[{"title":"y"}]})";
    answer += "]}}";
    int asked = 0;
    const auto cancelled = search::ReadSearchAnswer(Body(answer), 200, [&] { return ++asked >= 2; });
    EXPECT_TRUE(cancelled.rows.empty());
    EXPECT_EQ(cancelled.notice, "");
    EXPECT_EQ(asked, 2);
    const auto config = search::ReadHomeConfig(Body(answer), [] { return true; });
    EXPECT_TRUE(config.rows.empty());
    EXPECT_EQ(config.notice, "");
    // Never cancelled, the same answer reads whole.
    EXPECT_EQ(search::ReadSearchAnswer(Body(answer), 200, [] { return false; }).rows.size(), 20'000u);
}

TEST(ReadDetailPage, FindsEveryLinkElementWithItsPassword)
{
    struct Case
    {
        const char* name;
        std::string page;
        std::vector<Row> links;
    };
    const Case cases[] = {
        {"double quotes and a further attribute",
         "<a href=\"http://u/1\" target=\"_blank\">abcd</a>\n",
         {{"http://u/1", "abcd"}}},
        {"single quotes", "<a href='http://u/1' target='_blank'>abcd</a>\n", {{"http://u/1", "abcd"}}},
        {"blanks around the equals sign", "<a href = \"http://u/1\">abcd</a>\n", {{"http://u/1", "abcd"}}},
        {"capitals", "<A HREF=\"http://u/1\">abcd</A>\n", {{"http://u/1", "abcd"}}},
        {"no link text", "<a href=\"http://u/1\" rel=\"x\"></a>\n", {{"http://u/1", ""}}},
        {"unquoted address before a blank", "<a href=http://u/1 target=x>abcd</a>\n", {}},
        {"two elements on one line",
         "<a href=\"http://u/1\" x=\"1\">p1</a> <a href=\"http://u/2\" x=\"2\">p2</a>\n",
         {{"http://u/1", "p1"}, {"http://u/2", "p2"}}},
        {"one element per line",
         "<a href=\"http://u/1\">p1</a>\n<a href=\"http://u/2\">p2</a>\n",
         {{"http://u/1", "p1"}, {"http://u/2", "p2"}}},
        {"no link element", "<p>nothing</p>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search::ReadDetailPage(c.page).links, c.links);
    }
}

TEST(ReadDetailPage, ReadsPictureAddressAndUpdateTime)
{
    struct Case
    {
        const char* name;
        std::string page; // UTF-8, converted as the page would be
        std::string picture;
        std::string updated;
    };
    const Case cases[] = {
        {"both present", "<img src=\"http://p/1.jpg\" alt=\"x\"><li><span>更新：</span>2016-05-01</li>",
         "http://p/1.jpg", "2016-05-01"},
        {"first image wins", "<img src=\"http://p/1.jpg\" alt=\"x\"><img src=\"http://p/2.jpg\" alt=\"y\">",
         "http://p/1.jpg", ""},
        {"first image without alt takes everything up to the next end marker",
         "<img src=\"http://p/1.png\"><img src=\"http://p/2.jpg\" alt=\"y\">",
         "http://p/1.png\"><img src=\"http://p/2.jpg", ""},
        {"update time taken as found", "<li><span>更新：</span> <b>2016</b> </li>", "", " <b>2016</b> "},
        {"neither", "<p></p>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = search::ReadDetailPage(Utf8ToGbk(c.page));
        EXPECT_EQ(content.pictureAddress, Utf8ToGbk(c.picture));
        EXPECT_EQ(content.updateTime, Utf8ToGbk(c.updated));
    }
}

TEST(ReadCounterPage, FindsBothCountsFromTheStartOfThePage)
{
    struct Case
    {
        const char* name;
        std::string page; // UTF-8 here, sent as GBK unless `utf8`
        std::string total;
        std::string today;
        bool utf8 = false;
    };
    const Case cases[] = {
        {"both in order", "&nbsp;累计访问：1234&#160;今天访问：56&#160;", "1234", "56"},
        {"total without its semicolon", "累计访问：1234&#160;今天访问：56&#160;", "", "56"},
        {"today before total", "今天访问：56&#160;x;累计访问：1234&#160;", "1234", "56"},
        {"total twice", ";累计访问：1&#;累计访问：2&#", "1", ""},
        {"end marker far away", ";累计访问：<b>7</b> 次&#", "<b>7</b> 次", ""},
        {"no end marker", ";累计访问：7", "", ""},
        {"utf-8 page", ";累计访问：1&#今天访问：2&#", "", "", true},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto captions = search::ReadCounterPage(c.utf8 ? c.page : Utf8ToGbk(c.page));
        EXPECT_EQ(captions.total, Utf8ToGbk(c.total));
        EXPECT_EQ(captions.today, Utf8ToGbk(c.today));
    }
}

} // namespace
