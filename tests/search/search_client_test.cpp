#include <algorithm>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "search/answers.h"
#include "search/search_client.h"
#include "search/search_texts.h"
#include "support/answers/answers.h"
#include "support/fake_controls/eventing_controls.h"
#include "support/http_server/http_server.h"
#include "support/ports/ports.h"
#include "support/router/router.h"
#include "support/served_client/served_client_test.h"
#include "text/codepage.h"
#include "textaccess/regex_matcher.h"

namespace {

using namespace std::chrono_literals;
using search::ControlId;
using search::Row;
using search::Text;
using searchtest::Json;
using searchtest::Page;
using searchtest::Stalled;
using support::ClosedPort;
using support::FakeControls;
using support::HttpServer;
using support::RecordedRequest;
using support::Reply;
using text::Utf8ToGbk;

// Only catches a hang: the sanitizer builds read the large answers many times slower.
constexpr std::chrono::seconds kDeadline{60};
constexpr std::string_view kSearchPath = "//nav/search/list?";
constexpr std::string_view kHomePath = "//nav/sys/indexconfig?";
constexpr std::string_view kCounterPath = "/count1/count.asp?";

Row GbkRow(std::initializer_list<std::string> utf8Cells)
{
    Row row;
    for (const std::string& cell : utf8Cells)
        row.push_back(Utf8ToGbk(cell));
    return row;
}

class SearchClientTest : public searchtest::ServedClientTest
{
protected:
    SearchClientTest() : ServedClientTest(kDeadline) {}

    void SetUp() override
    {
        ServedClientTest::SetUp();
        settings_.counterHost = "127.0.0.1:" + std::to_string(server_.Port());
    }

    std::vector<RecordedRequest> RequestsTo(std::string_view prefix) const { return server_.RequestsTo(prefix); }

    std::string SearchTarget(std::string_view encodedKeyword) const
    {
        return "//nav/search/list?version_code=18&dev_id=" + settings_.deviceId +
               "&api_version=1&q=" + std::string(encodedKeyword);
    }

    void Search(const std::string& utf8Keyword)
    {
        controls_.SetContent(ControlId::编辑框1, Utf8ToGbk(utf8Keyword));
        Client().OnSearchClicked();
    }

    using TitlesAndLinks = std::vector<std::pair<std::string, std::string>>;

    static Reply SearchAnswer(const TitlesAndLinks& titlesAndLinks)
    {
        std::vector<std::array<std::string, 3>> hits;
        for (const auto& [title, link] : titlesAndLinks)
            hits.push_back({"电影", title, link});
        return Json(support::SearchAnswer(hits));
    }

    // Fills the results list through a real search, so that hits can be chosen.
    void SearchWithHits(const TitlesAndLinks& titlesAndLinks)
    {
        router_.On(std::string(kSearchPath), SearchAnswer(titlesAndLinks));
        Search("hits");
        WaitIdle();
        ASSERT_EQ(controls_.Rows(ControlId::超级列表框1).size(), titlesAndLinks.size());
    }

    std::size_t CountOperations(std::string_view operation, ControlId control) const
    {
        const auto calls = controls_.Calls();
        return std::size_t(std::count_if(calls.begin(), calls.end(), [&](const FakeControls::Call& call) {
            return call.operation == operation && call.control == control;
        }));
    }
};

// ---- keyword search --------------------------------------------------------------------------

TEST_F(SearchClientTest, SearchSendsTheExactRequestLineAndDefaultHeaders)
{
    router_.On(std::string(kSearchPath), Json(R"({"result":{"list":[]}})"));
    Search("星辰 a&b#c");
    WaitIdle();

    const auto requests = RequestsTo(kSearchPath);
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, SearchTarget("%E6%98%9F%E8%BE%B0%20a%26b%23c"));
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("Referer"), server_.Url(request.target));
    EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(SearchClientTest, StartUpContentIsSentAsTheKeyword)
{
    router_.On(std::string(kSearchPath), Json(R"({"result":{"list":[]}})"));
    Client().OnSearchClicked();
    WaitIdle();
    const auto requests = RequestsTo(kSearchPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        requests[0].target,
        SearchTarget("%E6%90%9C%E7%B4%A2%E5%86%85%E5%AE%B9%2C%E4%B8%8D%E6%94%AF%E6%8C%81%E5%90%8C%E9%9F%B3%E5%AD%97"));
}

TEST_F(SearchClientTest, HitsBecomeRowsInAnswerOrder)
{
    router_.On(std::string(kSearchPath), Json(R"({"result":{"list":[
        {"title":"一","link":"http://h/1","tags":[{"title":"电影"}]},
        {"title":"二","link":"http://h/2","tags":[]},
        {"title":"三","link":"http://h/3","tags":[{"title":"软件"}]}]}})"));
    Search("x");
    WaitIdle();

    const std::vector<Row> expected = {GbkRow({"电影", "一", "http://h/1"}), GbkRow({"", "二", "http://h/2"}),
                                       GbkRow({"软件", "三", "http://h/3"})};
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框1), expected);
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框1)[2][2], "http://h/3");
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), "");
    EXPECT_TRUE(controls_.Visible(ControlId::图片框2));
    EXPECT_TRUE(controls_.Messages().empty());
}

TEST_F(SearchClientTest, EmptySearchBoxPromptsEmptiesTheListAndSendsNothing)
{
    SearchWithHits({{"旧", "http://h/old"}});
    controls_.ClearCalls();
    controls_.SetContent(ControlId::编辑框1, "");
    Client().OnSearchClicked();
    WaitIdle();

    ASSERT_EQ(controls_.Messages().size(), 1u);
    EXPECT_EQ(controls_.Messages()[0].message, search::kEmptyKeywordMessage);
    EXPECT_EQ(controls_.Messages()[0].caption, search::kEmptyKeywordCaption);
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框1).empty());
    EXPECT_EQ(RequestsTo(kSearchPath).size(), 1u) << "only the earlier search reached the server";
    EXPECT_EQ(controls_.BusyCount(), 0);
}

TEST_F(SearchClientTest, FailuresShowANoticeInsideTheListAndNoMessage)
{
    struct Case
    {
        const char* name;
        bool serviceDown;
        Reply reply;
        std::string_view notice;
    };
    Reply serverError = Json(R"({"result":{"list":[{"title":"a"}]}})");
    serverError.status = 503;
    // 20 M numbers: a document far over the answer budget.
    std::string tooLarge = R"({"result":{"list":[)";
    for (int i = 0; i < 20'000'000; ++i)
        tooLarge += "1,";
    tooLarge += "1]}}";
    const Case cases[] = {
        {"service down", true, Json("{}"), search::kSearchUnreachableNotice},
        {"answer too large", false, Json(tooLarge), search::kSearchTooLargeNotice},
        {"server error", false, serverError, search::kSearchBadAnswerNotice},
        {"not json", false, Page("<html>maintenance</html>"), search::kSearchBadAnswerNotice},
        {"no hits", false, Json(R"({"result":{"list":[]}})"), search::kNoHitsNotice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeControls controls;
        search::Settings settings = settings_;
        if (c.serviceDown)
            settings.serviceBase = "http://127.0.0.1:" + std::to_string(ClosedPort());
        router_.On(std::string(kSearchPath), c.reply);
        search::SearchClient client(controls, settings, counterPage_);
        controls.SetContent(ControlId::编辑框1, "x");
        client.OnSearchClicked();
        ASSERT_TRUE(client.WaitIdle(kDeadline));
        EXPECT_TRUE(controls.Rows(ControlId::超级列表框1).empty());
        EXPECT_EQ(controls.Notice(ControlId::超级列表框1), c.notice);
        EXPECT_TRUE(controls.Messages().empty());
        EXPECT_EQ(controls.BusyCount(), 0);
    }
}

TEST_F(SearchClientTest, WindowShowsBusyWhileASearchRuns)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    router_.On(std::string(kSearchPath), [released](const RecordedRequest&) {
        released.wait();
        return Json(R"({"result":{"list":[{"title":"a","link":"l"}]}})");
    });
    Search("x");
    ASSERT_TRUE(server_.WaitForRequests(1, kDeadline));
    EXPECT_EQ(controls_.BusyCount(), 1);
    release.set_value();
    WaitIdle();
    EXPECT_EQ(controls_.BusyCount(), 0);
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框1).size(), 1u);
}

TEST_F(SearchClientTest, NewestSearchOwnsTheList)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The older search is answered only after the newer one has finished.
    router_.On(SearchTarget("old"), [released](const RecordedRequest&) {
        released.wait();
        return Json(R"({"result":{"list":[{"title":"old","link":"http://h/old"}]}})");
    });
    router_.On(SearchTarget("new"), Json(R"({"result":{"list":[{"title":"new","link":"http://h/new"}]}})"));

    Search("old");
    ASSERT_TRUE(server_.WaitForRequests(1, kDeadline));
    Search("new");
    ASSERT_TRUE(server_.WaitForRequests(2, kDeadline));
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (controls_.Rows(ControlId::超级列表框1).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    release.set_value();
    WaitIdle();

    const std::vector<Row> expected = {{"", "new", "http://h/new"}};
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框1), expected);
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), "");
    EXPECT_EQ(controls_.BusyCount(), 0);
}

TEST_F(SearchClientTest, WhileASearchRunsTheResultsListSaysSo)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    router_.On(std::string(kSearchPath), [released](const RecordedRequest&) {
        released.wait();
        return SearchAnswer({{"a", "http://h/1"}, {"b", "http://h/2"}});
    });
    Search("x");
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框1).empty());
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), search::kSearchingNotice);
    release.set_value();
    WaitIdle();
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框1).size(), 2u);
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), "");

    controls_.SetContent(ControlId::编辑框1, "");
    Client().OnSearchClicked();
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), "") << "an empty box starts no search";
}

TEST_F(SearchClientTest, AResultsListCutToItsFirstRowsSaysSoAfterThem)
{
    struct Case
    {
        const char* name;
        int hits;
        Text notice;
    };
    const Case cases[] = {
        {"one over the limit", search::kMaxHitRows + 1, Utf8ToGbk("只列出了前 20000 条结果")},
        {"exactly the limit", search::kMaxHitRows, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router_.On(std::string(kSearchPath), SearchAnswer(TitlesAndLinks(std::size_t(c.hits), {"t", "http://h/1"})));
        Search("x");
        WaitIdle();
        EXPECT_EQ(controls_.Rows(ControlId::超级列表框1).size(), std::size_t(search::kMaxHitRows));
        EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), c.notice);
    }
}

TEST_F(SearchClientTest, EverySearchedKeywordIsOfferedAgainButAnEmptyBoxIsNot)
{
    router_.On(std::string(kSearchPath), SearchAnswer({{"a", "http://h/1"}}));
    for (const char* keyword : {"长安", "", "星辰"}) {
        controls_.SetContent(ControlId::编辑框1, Utf8ToGbk(keyword));
        Client().OnSearchClicked();
        WaitIdle();
    }
    controls_.AppendRows(ControlId::超级列表框3, {{Utf8ToGbk("侦探")}});
    controls_.SetCurrentRow(ControlId::超级列表框3, 0);
    Client().OnHotKeywordChosen();
    WaitIdle();
    EXPECT_EQ(controls_.Remembered(ControlId::编辑框1),
              (std::vector<Text>{Utf8ToGbk("长安"), Utf8ToGbk("星辰"), Utf8ToGbk("侦探")}));
}

// ---- hot keywords ----------------------------------------------------------------------------

TEST_F(SearchClientTest, ChoosingAHotKeywordFillsTheBoxAndSearchesForIt)
{
    router_.On(std::string(kHomePath), Json(R"({"result":{"topInfo":"t","hotKeyword":[{"keywords":["长安","b"]}]}})"));
    router_.On(std::string(kSearchPath), Json(R"({"result":{"list":[{"title":"hit","link":"l"}]}})"));
    Client().OnMainWindowCreated();
    WaitIdle();
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框3).size(), 3u);

    controls_.SetCurrentRow(ControlId::超级列表框3, 0);
    Client().OnHotKeywordChosen();
    WaitIdle();
    EXPECT_EQ(controls_.Content(ControlId::编辑框1), Utf8ToGbk("长安"));
    const auto searches = RequestsTo(kSearchPath);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].target, SearchTarget("%E9%95%BF%E5%AE%89"));
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框1).size(), 1u);
}

TEST_F(SearchClientTest, ChoosingADividerNeitherSearchesNorTouchesTheBox)
{
    router_.On(std::string(kHomePath), Json(R"({"result":{"hotKeyword":[{"keywords":["a"]}]}})"));
    Client().OnMainWindowCreated();
    WaitIdle();
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框3).size(), 2u);
    const Text before = controls_.Content(ControlId::编辑框1);

    controls_.SetCurrentRow(ControlId::超级列表框3, 1);
    Client().OnHotKeywordChosen();
    WaitIdle();
    EXPECT_EQ(controls_.Content(ControlId::编辑框1), before);
    EXPECT_TRUE(RequestsTo(kSearchPath).empty());
    EXPECT_EQ(CountOperations("DeleteAllRows", ControlId::超级列表框1), 0u);
}

TEST_F(SearchClientTest, LosingTheHotKeywordRowNeitherPromptsNorSearches)
{
    router_.On(std::string(kHomePath), Json(R"({"result":{"hotKeyword":[{"keywords":["a"]}]}})"));
    Client().OnMainWindowCreated();
    WaitIdle();
    controls_.SetCurrentRow(ControlId::超级列表框3, -1);
    Client().OnHotKeywordChosen();
    WaitIdle();
    EXPECT_TRUE(controls_.Messages().empty());
    EXPECT_TRUE(RequestsTo(kSearchPath).empty());
    EXPECT_NE(controls_.Content(ControlId::编辑框1), "");
}

// ---- start-up work ---------------------------------------------------------------------------

TEST_F(SearchClientTest, StartUpRunsSkinThenCounterAndHotKeywords)
{
    std::size_t requestsWhenSkinned = 99;
    attachHook_ = [&] { requestsWhenSkinned = server_.Requests().size(); };
    router_.On(std::string(kCounterPath),
               Page(Utf8ToGbk("<span>&nbsp;累计访问：1234&#160;</span><span>今天访问：56&#160;</span>")));
    router_.On(std::string(kHomePath),
               Json(R"({"result":{"topInfo":"公告一行","hotKeyword":[{"keywords":["a","b"]},{"keywords":["c"]}]}})"));
    Client().OnMainWindowCreated();
    WaitIdle();

    EXPECT_EQ(requestsWhenSkinned, 0u);
    EXPECT_EQ(server_.Requests().size(), 2u);
    const auto counter = RequestsTo(kCounterPath);
    ASSERT_EQ(counter.size(), 1u);
    EXPECT_EQ(counter[0].target, "/count1/count.asp?id=71140&sx=2&ys=43");
    EXPECT_EQ(counter[0].method, "GET");
    const auto home = RequestsTo(kHomePath);
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0].target, "//nav/sys/indexconfig?version_code=18&dev_id=" + settings_.deviceId + "&api_version=1");
    EXPECT_EQ(home[0].Header("Accept-Language"), "zh-cn");

    EXPECT_EQ(controls_.Caption(ControlId::透明标签3), Utf8ToGbk("累计访问：1234"));
    EXPECT_EQ(controls_.Caption(ControlId::透明标签4), Utf8ToGbk("今天访问：56"));
    EXPECT_EQ(counterPage_, Utf8ToGbk("<span>&nbsp;累计访问：1234&#160;</span><span>今天访问：56&#160;</span>"));
    EXPECT_EQ(controls_.Caption(ControlId::透明标签2), Utf8ToGbk("公告一行"));
    const std::string divider(search::kDividerRow);
    const std::vector<Row> expected = {{"a"}, {"b"}, {divider}, {"c"}, {divider}};
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框3), expected);
}

// The fake, telling when the hot-keyword rows have arrived.
class RowsWatch : public FakeControls
{
public:
    int AppendRows(ControlId list, std::vector<Row> rows) override
    {
        const int first = FakeControls::AppendRows(list, std::move(rows));
        if (list == ControlId::超级列表框3)
            rowsAppended.set_value();
        return first;
    }
    std::promise<void> rowsAppended;
};

TEST_F(SearchClientTest, HotKeywordsDoNotWaitForASilentOrDrippingCounterHost)
{
    struct Case
    {
        const char* name;
        Reply counter;
    };
    Reply dripping = Page(Utf8ToGbk(";累计访问：1234&#今天访问：56&#") + std::string(4000, ' '));
    dripping.mode = Reply::Mode::Slow;
    dripping.pieceSize = 2;
    dripping.pieceDelay = 500ms;
    const Case cases[] = {{"silent", Stalled()}, {"dripping", dripping}};
    router_.On(std::string(kHomePath), Json(R"({"result":{"topInfo":"公告","hotKeyword":[{"keywords":["a"]}]}})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router_.On(std::string(kCounterPath), c.counter);
        RowsWatch controls;
        std::future<void> rowsShown = controls.rowsAppended.get_future();
        Text counterPage;
        search::SearchClient client(controls, settings_, counterPage);
        client.OnMainWindowCreated();
        ASSERT_EQ(rowsShown.wait_for(kDeadline), std::future_status::ready);
        EXPECT_EQ(controls.Rows(ControlId::超级列表框3).size(), 2u);
        EXPECT_EQ(controls.Caption(ControlId::透明标签2), Utf8ToGbk("公告"));
        // The counter is still on the wire: its labels keep their start captions.
        EXPECT_EQ(controls.Caption(ControlId::透明标签3), Utf8ToGbk("透明标签"));
        EXPECT_EQ(controls.Caption(ControlId::透明标签4), Utf8ToGbk("透明标签"));
        client.OnClosing();
    }
}

TEST_F(SearchClientTest, CounterCaptionsFromTheFetchedPage)
{
    struct Case
    {
        const char* name;
        std::string body; // sent as it stands
        std::string total;
        std::string today;
    };
    std::string withNul = Utf8ToGbk(";累计访问：1&#今天访问：2&#");
    withNul.insert(withNul.begin() + 4, '\0');
    const Case cases[] = {
        {"gbk page", Utf8ToGbk("x;累计访问：1234&#y今天访问：56&#"), "1234", "56"},
        {"total without semicolon", Utf8ToGbk("累计访问：1234&#今天访问：56&#"), "", "56"},
        {"text after nul ignored", withNul, "", ""},
        {"utf-8 page", ";累计访问：1&#今天访问：2&#", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeControls controls;
        Text counterPage;
        router_.On(std::string(kCounterPath), Page(c.body));
        search::SearchClient client(controls, settings_, counterPage);
        client.OnMainWindowCreated();
        ASSERT_TRUE(client.WaitIdle(kDeadline));
        EXPECT_EQ(controls.Caption(ControlId::透明标签3), Utf8ToGbk("累计访问：" + c.total));
        EXPECT_EQ(controls.Caption(ControlId::透明标签4), Utf8ToGbk("今天访问：" + c.today));
    }
}

TEST_F(SearchClientTest, StartUpWithTheNetworkDownLeavesBarePrefixes)
{
    const int closed = ClosedPort();
    settings_.serviceBase = "http://127.0.0.1:" + std::to_string(closed);
    settings_.counterHost = "127.0.0.1:" + std::to_string(closed);
    bool skinned = false;
    attachHook_ = [&] { skinned = true; };
    Client().OnMainWindowCreated();
    WaitIdle();

    EXPECT_TRUE(skinned);
    EXPECT_EQ(controls_.Caption(ControlId::透明标签3), search::kTotalVisitsPrefix);
    EXPECT_EQ(controls_.Caption(ControlId::透明标签4), search::kTodayVisitsPrefix);
    EXPECT_EQ(controls_.Caption(ControlId::透明标签2), "") << "the hot-keyword work ran and blanked the label";
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框3).empty());
}

TEST_F(SearchClientTest, AHomeConfigurationTooLargeSaysSoInTheHotKeywordList)
{
    std::string answer = R"({"result":{"topInfo":"t","hotKeyword":[{"keywords":[)";
    for (int i = 0; i < 20'000'000; ++i)
        answer += "1,";
    router_.On(std::string(kHomePath), Json(answer + "1]}]}}"));
    Client().OnMainWindowCreated();
    WaitIdle();
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框3).empty());
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框3), search::kHotKeywordsTooLargeNotice);
    EXPECT_EQ(controls_.Caption(ControlId::透明标签2), "");
}

TEST_F(SearchClientTest, HotKeywordsStillLoadWhenOnlyTheCounterIsDown)
{
    settings_.counterHost = "127.0.0.1:" + std::to_string(ClosedPort());
    router_.On(std::string(kHomePath), Json(R"({"result":{"topInfo":"t","hotKeyword":[{"keywords":["a"]}]}})"));
    Client().OnMainWindowCreated();
    WaitIdle();
    EXPECT_EQ(controls_.Caption(ControlId::透明标签3), search::kTotalVisitsPrefix);
    EXPECT_EQ(controls_.Caption(ControlId::透明标签2), "t");
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框3).size(), 2u);
}

TEST_F(SearchClientTest, StartUpHandlerReturnsWithoutWaitingOnTheNetwork)
{
    router_.On(std::string(kCounterPath), Stalled());
    Client().OnMainWindowCreated();
    ASSERT_TRUE(server_.WaitForRequests(1, kDeadline));
    EXPECT_EQ(controls_.Caption(ControlId::透明标签3), Utf8ToGbk("透明标签")) << "captions wait for the counter";
    Client().OnClosing();
}

// ---- detail page -----------------------------------------------------------------------------

const char* const kDetailPage = "<html><body><h1>名</h1>\n"
                                "<img src=\"%BASE%/pic/1.png\" alt=\"名\">\n"
                                "<ul><li><span>更新：</span>2016-05-01</li></ul>\n"
                                "<a href=\"https://pan.test/s/1\" target=\"_blank\">ab12</a>\n"
                                "<a href=\"https://pan.test/s/2\" target=\"_blank\"></a>\n"
                                "<a href=\"https://pan.test/s/3\">x1</a> <a href=\"https://pan.test/s/4\">x2</a>\n"
                                "</body></html>";

std::string DetailPage(const HttpServer& server)
{
    std::string page = kDetailPage;
    page.replace(page.find("%BASE%"), 6, server.BaseUrl());
    return page;
}

TEST_F(SearchClientTest, AChosenHitWithAHugeNameHandsOnlyItsStartToTheCaption)
{
    std::string name;
    for (int i = 0; i < 400000; ++i)
        name += "长"; // 1.2 MB in UTF-8, 800 KB in GB18030
    router_.On("/detail/1", Page("<html></html>"));
    SearchWithHits({{name, server_.Url("/detail/1")}});
    ChooseHit(0);
    WaitIdle();
    const Text caption = controls_.Caption(ControlId::透明1);
    EXPECT_EQ(caption.size(), 16u * 1024u) << "enough for any label, never the whole cell";
    EXPECT_EQ(caption, controls_.GetCell(ControlId::超级列表框1, 0, 1).substr(0, caption.size()));
}

TEST_F(SearchClientTest, ChoosingAHitShowsItsDetailPage)
{
    const std::string picture = "\x89PNG\r\n\x1a\n-picture-bytes";
    Reply pictureReply;
    pictureReply.headers = {{"Content-Type", "image/png"}};
    pictureReply.body = picture;
    router_.On("/detail/1", Page(DetailPage(server_)));
    router_.On("/pic/1.png", pictureReply);
    SearchWithHits({{"名", server_.Url("/detail/1")}});

    ChooseHit(0);
    WaitIdle();

    const auto pages = RequestsTo("/detail/1");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].method, "GET");
    EXPECT_EQ(pages[0].version, "HTTP/1.0");
    EXPECT_EQ(pages[0].Header("Accept"), "*/*");
    EXPECT_EQ(pages[0].Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(RequestsTo("/pic/1.png").size(), 1u);

    EXPECT_EQ(controls_.Content(ControlId::跳转地址), server_.Url("/detail/1"));
    EXPECT_EQ(controls_.Caption(ControlId::透明1), Utf8ToGbk("名"));
    EXPECT_EQ(controls_.Caption(ControlId::透明2), Utf8ToGbk("更新时间：2016-05-01"));
    EXPECT_EQ(controls_.Picture(ControlId::图片框1), text::ToBytes(picture));
    const std::vector<Row> links = {{"https://pan.test/s/1", "ab12"},
                                    {"https://pan.test/s/2", ""},
                                    {"https://pan.test/s/3", "x1"},
                                    {"https://pan.test/s/4", "x2"}};
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2), links);
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), "");
    EXPECT_EQ(controls_.BusyCount(), 0);
}

TEST_F(SearchClientTest, ChoosingTheSameHitAgainReloadsItsPage)
{
    router_.On("/detail/1", Page(DetailPage(server_)));
    SearchWithHits({{"名", server_.Url("/detail/1")}});
    ChooseHit(0);
    WaitIdle();
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框2).size(), 4u);

    Client().OnHitChosen();
    WaitIdle();
    EXPECT_EQ(RequestsTo("/detail/1").size(), 2u);
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2).size(), 4u) << "the links come back after being cleared";
}

TEST_F(SearchClientTest, ContentChangedEventLoadsThePageOnlyOnce)
{
    router_.On("/detail/1", Page(DetailPage(server_)));
    SearchWithHits({{"名", server_.Url("/detail/1")}});
    controls_.ClearCalls();
    ChooseHit(0);
    WaitIdle();
    EXPECT_EQ(RequestsTo("/detail/1").size(), 1u);
    EXPECT_EQ(CountOperations("DeleteAllRows", ControlId::超级列表框2), 2u) << "one by ChooseHit, one by the load";
}

TEST_F(SearchClientTest, DetailFailuresStillSetTheOtherControls)
{
    struct Case
    {
        const char* name;
        std::string target;
        std::string page; // empty: the page cannot be fetched
        std::string_view notice;
    };
    const Case cases[] = {
        {"page cannot be fetched", "/gone", "", search::kPageUnreachableNotice},
        {"page without links", "/plain", "<p>nothing here</p>", search::kNoLinksNotice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address =
            c.page.empty() ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + c.target : server_.Url(c.target);
        router_.On(c.target, Page(c.page));
        SearchWithHits({{"名", address}});
        ChooseHit(0);
        WaitIdle();
        EXPECT_TRUE(controls_.Rows(ControlId::超级列表框2).empty());
        EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), c.notice);
        EXPECT_EQ(controls_.Caption(ControlId::透明1), Utf8ToGbk("名"));
        EXPECT_EQ(controls_.Caption(ControlId::透明2), search::kUpdatePrefix);
        EXPECT_TRUE(controls_.Picture(ControlId::图片框1).empty());
        EXPECT_TRUE(controls_.Messages().empty());
    }
}

TEST_F(SearchClientTest, NoChosenHitClearsTheDetailControls)
{
    router_.On("/detail/1", Page(DetailPage(server_)));
    SearchWithHits({{"名", server_.Url("/detail/1")}});
    ChooseHit(0);
    WaitIdle();
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框2).size(), 4u);
    ASSERT_FALSE(controls_.Picture(ControlId::图片框1).empty());

    ChooseHit(-1);
    WaitIdle();
    EXPECT_EQ(controls_.Content(ControlId::跳转地址), "");
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框2).empty());
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), "");
    EXPECT_EQ(controls_.Caption(ControlId::透明1), "");
    EXPECT_EQ(controls_.Caption(ControlId::透明2), search::kUpdatePrefix);
    EXPECT_TRUE(controls_.Picture(ControlId::图片框1).empty());
    EXPECT_EQ(RequestsTo("/detail/1").size(), 1u);
}

TEST_F(SearchClientTest, NewestDetailLoadWins)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    router_.On("/detail/slow", [released](const RecordedRequest&) {
        released.wait();
        return Page("<a href=\"https://pan.test/slow\">s</a>\n<li><span>更新：</span>slow</li>");
    });
    router_.On("/detail/fast", Page("<a href=\"https://pan.test/fast\">f</a>\n<li><span>更新：</span>fast</li>"));
    SearchWithHits({{"slow", server_.Url("/detail/slow")}, {"fast", server_.Url("/detail/fast")}});

    ChooseHit(0);
    ASSERT_TRUE(server_.WaitForRequests(2, kDeadline));
    EXPECT_EQ(controls_.BusyCount(), 1) << "busy while the page loads";
    ChooseHit(1);
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (controls_.Rows(ControlId::超级列表框2).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    release.set_value();
    WaitIdle();

    const std::vector<Row> links = {{"https://pan.test/fast", "f"}};
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2), links);
    EXPECT_EQ(controls_.Caption(ControlId::透明1), "fast");
    EXPECT_EQ(controls_.Caption(ControlId::透明2), Utf8ToGbk("更新时间：fast"));
    EXPECT_EQ(controls_.BusyCount(), 0);
}

TEST_F(SearchClientTest, WhileAPageLoadsThePreviousHitsDetailIsGoneAndTheLinksListSaysSo)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    router_.On("/detail/1", Page(DetailPage(server_)));
    router_.On("/pic/1.png", Page("\x89PNG-bytes", "image/png"));
    router_.On("/detail/2", [released](const RecordedRequest&) {
        released.wait();
        return Page("<a href=\"https://pan.test/s/2\">pw2</a>");
    });
    SearchWithHits({{"one", server_.Url("/detail/1")}, {"two", server_.Url("/detail/2")}});
    ChooseHit(0);
    WaitIdle();
    ASSERT_EQ(controls_.Caption(ControlId::透明1), "one");
    ASSERT_FALSE(controls_.Picture(ControlId::图片框1).empty());
    ASSERT_FALSE(controls_.Rows(ControlId::超级列表框2).empty());

    ChooseHit(1);
    EXPECT_EQ(controls_.Caption(ControlId::透明1), "");
    EXPECT_EQ(controls_.Caption(ControlId::透明2), "");
    EXPECT_TRUE(controls_.Picture(ControlId::图片框1).empty());
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框2).empty());
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), search::kLoadingNotice);
    release.set_value();
    WaitIdle();
    EXPECT_EQ(controls_.Caption(ControlId::透明1), "two");
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), "");
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2), std::vector<Row>{GbkRow({"https://pan.test/s/2", "pw2"})});
}

TEST_F(SearchClientTest, APageWithMoreLinksThanTheListTakesSaysSoAfterThem)
{
    std::string page;
    for (int i = 0; i <= search::kMaxLinkRows; ++i)
        page += "<a href=\"https://pan.test/s/" + std::to_string(i) + "\">p</a>\n";
    router_.On("/detail/many", Page(page));
    SearchWithHits({{"many", server_.Url("/detail/many")}});
    ChooseHit(0);
    WaitIdle();
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2).size(), std::size_t(search::kMaxLinkRows));
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), Utf8ToGbk("只列出了前 20000 条连接"));
}

// Serves each page at its own address, lists them as hits and loads every one in turn through the
// window's events; gives each page's links list (rows, then the list's notice).
struct LoadedLinks
{
    std::vector<Row> rows;
    Text notice;
};

class DetailPageLinesTest : public SearchClientTest
{
protected:
    std::vector<LoadedLinks> LoadAll(const std::vector<std::string>& pages)
    {
        std::vector<std::pair<std::string, std::string>> hits;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::string target = "/page/" + std::to_string(i) + ".html";
            router_.On(target, Page(pages[i]));
            hits.push_back({"p" + std::to_string(i), server_.Url(target)});
        }
        SearchWithHits(hits);
        std::vector<LoadedLinks> loaded;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            ChooseHit(static_cast<int>(i));
            WaitIdle();
            const ControlId links = ControlId::超级列表框2;
            loaded.push_back({controls_.Rows(links), controls_.Notice(links)});
        }
        return loaded;
    }
};

TEST_F(DetailPageLinesTest, EveryLinkElementIsOneRowWithItsVisibleText)
{
    struct Case
    {
        const char* name;
        std::string line;
        std::vector<Row> rows; // UTF-8
    };
    const std::string u = "https://pan.test/s/1";
    const Case cases[] = {
        {"markup before the text",
         "<a href=\"" + u + "\"><span class=\"icon\"></span>提取码 1234</a>",
         {{u, "提取码 1234"}}},
        {"only a picture inside", "<a href=\"" + u + "\"><img src=\"x.png\"></a>", {{u, ""}}},
        {"a > inside a quoted attribute", "<a href=\"" + u + "\" title=\"a>b\">pwG</a>", {{u, "pwG"}}},
        {"a reference in the address",
         "<a href=\"https://x/s/1?pwd=ab&amp;t=2\">…</a>",
         {{"https://x/s/1?pwd=ab&t=2", "…"}}},
        {"references and blanks in the text",
         "<a href=\"" + u + "\">&nbsp;提取码&#58;&nbsp;abcd </a>",
         {{u, "提取码: abcd"}}},
        {"double quotes and a further attribute", "<a href=\"" + u + "\" target=\"_blank\">abcd</a>", {{u, "abcd"}}},
        {"single quotes", "<a href='" + u + "' target='_blank'>abcd</a>", {{u, "abcd"}}},
        {"no blanks around the equals sign", "<a href=\"" + u + "\">abcd</a>", {{u, "abcd"}}},
        {"blanks around the equals sign", "<a href = \"" + u + "\">abcd</a>", {{u, "abcd"}}},
        {"capitals", "<A HREF=\"" + u + "\">abcd</A>", {{u, "abcd"}}},
        {"no link text", "<a href=\"" + u + "\" rel=\"x\"></a>", {{u, ""}}},
        {"unquoted address before a blank", "<a href=http://u/1 target=x>abcd</a>", {}},
        {"two elements on one line",
         "<a href=\"http://u/1\" x=\"1\">p1</a> <a href=\"http://u/2\" x=\"2\">p2</a>",
         {{"http://u/1", "p1"}, {"http://u/2", "p2"}}},
        {"attributes before the address",
         "<a class=\"dl\" data-href=\"http://u/no\" href=\"" + u + "\">x</a>",
         {{u, "x"}}},
        {"an element across lines", "<a href=\"" + u + "\">\n  提取码\n\t1234\n</a>", {{u, "提取码 1234"}}},
        {"numeric and named references",
         "<a href=\"" + u + "\">&lt;&#x4E2D;&#20013;&quot;&#39;&gt; &amp;</a>",
         {{u, "<中中\"'> &"}}},
        {"an unclosed element before a closed one",
         "<a href=\"http://u/open\">open <a href=\"" + u + "\">shut</a>",
         {{u, "shut"}}},
        {"a literal no-break space", "<a href=\"" + u + "\">\u00a0pw\u00a0\u00a01</a>", {{u, "pw 1"}}},
        {"an empty address", "<a href=\"\">x</a>", {}},
    };
    std::vector<std::string> pages;
    for (const Case& c : cases)
        pages.push_back("<html><body>\n<p>" + std::string(c.name) + "</p>\n" + c.line + "\n</body></html>");
    const std::vector<LoadedLinks> loaded = LoadAll(pages);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::vector<Row> expected;
        for (const Row& row : cases[i].rows)
            expected.push_back(GbkRow({row[0], row[1]}));
        EXPECT_EQ(loaded[i].rows, expected);
        EXPECT_EQ(loaded[i].notice, expected.empty() ? Text(search::kNoLinksNotice) : Text());
    }
}

TEST_F(DetailPageLinesTest, AHostileLineHidesNoLinkAfterIt)
{
    std::string page = "<html><body>\n";
    for (int i = 0; i < 3000; ++i)
        page += "<a href=\"x\">";
    page += "\n";
    std::vector<Row> expected;
    for (int i = 1; i <= 5; ++i) {
        const std::string link = "https://pan.test/s/" + std::to_string(i);
        page += "<p><a href=\"" + link + "\">pw" + std::to_string(i) + "</a></p>\n";
        expected.push_back({link, "pw" + std::to_string(i)});
    }
    const std::vector<LoadedLinks> loaded = LoadAll({page + "</body></html>"});
    EXPECT_EQ(loaded[0].rows, expected);
    EXPECT_EQ(loaded[0].notice, "");
}

TEST_F(DetailPageLinesTest, APageReadInPartSaysSoAfterTheLinksFound)
{
    // One start tag of millions of names takes the engine past its stack limit.
    std::string stuck = "<a";
    for (int i = 0; i < 3'000'000; ++i)
        stuck += " x";
    stuck += ">";
    {
        textaccess::RegexMatcher matcher;
        ASSERT_TRUE(matcher.Search(search::kLinkPattern, stuck));
        ASSERT_TRUE(matcher.LimitReached()) << "this line no longer reaches a limit of the regular-expression object";
    }
    const std::string page =
        "<a href=\"https://pan.test/s/1\">one</a>\n" + stuck + "\n<a href=\"https://pan.test/s/2\">two</a>\n";
    const std::vector<LoadedLinks> loaded = LoadAll({page});
    const std::vector<Row> expected = {{"https://pan.test/s/1", "one"}, {"https://pan.test/s/2", "two"}};
    EXPECT_EQ(loaded[0].rows, expected) << "the notice is no row of links";
    EXPECT_EQ(loaded[0].notice, search::kPartialPageNotice);
}

TEST_F(DetailPageLinesTest, AnAnsweredEmptyPageHasNoLinksAndAFailedFetchSaysItFailed)
{
    const std::vector<LoadedLinks> loaded = LoadAll({"", "<p>no links</p>"});
    EXPECT_EQ(loaded[0].notice, search::kNoLinksNotice);
    EXPECT_EQ(loaded[1].notice, search::kNoLinksNotice);

    SearchWithHits({{"gone", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/gone"}});
    ChooseHit(0);
    WaitIdle();
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), search::kPageUnreachableNotice);
}

// ---- link copy -------------------------------------------------------------------------------

TEST_F(SearchClientTest, ChoosingALinkCopiesIt)
{
    router_.On("/detail/1", Page(DetailPage(server_)));
    SearchWithHits({{"名", server_.Url("/detail/1")}});
    ChooseHit(0);
    WaitIdle();

    controls_.SetCurrentRow(ControlId::超级列表框2, 2);
    Client().OnLinkChosen();
    EXPECT_EQ(controls_.Clipboard(), "https://pan.test/s/3");
}

TEST_F(SearchClientTest, LosingTheLinkSelectionLeavesTheClipboardAlone)
{
    router_.On("/detail/1", Page(DetailPage(server_)));
    SearchWithHits({{"名", server_.Url("/detail/1")}});
    ChooseHit(0);
    WaitIdle();
    controls_.SetCurrentRow(ControlId::超级列表框2, 0);
    Client().OnLinkChosen();
    ASSERT_EQ(controls_.Clipboard(), "https://pan.test/s/1");

    ChooseHit(0); // empties the links list, so its current row becomes -1
    Client().OnLinkChosen();
    EXPECT_EQ(controls_.Clipboard(), "https://pan.test/s/1");
    WaitIdle();
}

// ---- closing ---------------------------------------------------------------------------------

TEST_F(SearchClientTest, ClosingDuringStalledRequestsEndsPromptly)
{
    router_.On(std::string(kCounterPath), Stalled());
    router_.On(std::string(kSearchPath), Stalled());
    router_.On("/detail/1", Stalled());
    Client().OnMainWindowCreated();
    Search("x");
    controls_.SetContent(ControlId::跳转地址, server_.Url("/detail/1"));
    Client().OnJumpAddressChanged();
    ASSERT_TRUE(server_.WaitForRequests(3, kDeadline));

    auto closed = std::async(std::launch::async, [this] {
        client_->OnClosing();
        client_.reset();
    });
    ASSERT_EQ(closed.wait_for(kDeadline), std::future_status::ready) << "closing waited on the network";
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框1).empty());
}

} // namespace
