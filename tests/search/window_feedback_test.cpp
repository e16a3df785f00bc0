#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "fake_controls/eventing_controls.h"
#include "http_server/http_server.h"
#include "router.h"
#include "search/answers.h"
#include "search/search_client.h"
#include "search/search_texts.h"
#include "text/codepage.h"

// What the window is told beyond the rows: notices while work runs or when an answer was cut,
// and the keywords the search box offers again.
namespace {

using search::ControlId;
using search::Text;
using searchtest::Json;
using searchtest::Page;
using support::RecordedRequest;
using support::Reply;

constexpr std::chrono::seconds kDeadline{15};

std::string Hits(int count, const std::string& link)
{
    std::string body = R"({"result":{"list":[)";
    for (int i = 0; i < count; ++i)
        body += std::string(i ? "," : "") + R"({"title":"t","link":")" + link + R"(","tags":[{"title":"x"}]})";
    return body + "]}}";
}

class WindowFeedback : public testing::Test
{
protected:
    void SetUp() override
    {
        router_.Attach(server_);
        router_.On("/", Page("fallback"));
        settings_.serviceBase = server_.BaseUrl();
        settings_.counterHost = "127.0.0.1:" + std::to_string(server_.Port());
        client_ = std::make_unique<search::SearchClient>(controls_, settings_, counterPage_);
        controls_.SetHandlers(client_.get());
    }

    // An answer held back until Release().
    searchtest::Router::Answer HeldBack(Reply reply)
    {
        return [reply, released = released_](const RecordedRequest&) {
            released.wait();
            return reply;
        };
    }
    void Release() { release_.set_value(); }
    void WaitIdle() { ASSERT_TRUE(client_->WaitIdle(kDeadline)); }

    searchtest::Router router_; // outlives the server, whose threads call it
    support::HttpServer server_;
    // Gone before the server, so a held-back answer never outlives a failed test.
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    support::EventingControls controls_;
    search::Settings settings_;
    Text counterPage_;
    std::unique_ptr<search::SearchClient> client_;
};

TEST_F(WindowFeedback, WhileASearchRunsTheResultsListSaysSo)
{
    router_.On("//nav/search/list?", HeldBack(Json(Hits(2, "http://h/1"))));
    controls_.SetContent(ControlId::编辑框1, "x");
    client_->OnSearchClicked();
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框1).empty());
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), search::kSearchingNotice);
    Release();
    WaitIdle();
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框1).size(), 2u);
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), "");
}

TEST_F(WindowFeedback, AnEmptySearchBoxSaysNothingIsRunning)
{
    controls_.SetContent(ControlId::编辑框1, "");
    client_->OnSearchClicked();
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), "");
}

TEST_F(WindowFeedback, WhileAPageLoadsThePreviousHitsDetailIsGoneAndTheLinksListSaysSo)
{
    router_.On("/detail/1", Page("<li><span>更新：</span>2016</li><img src=\"" + server_.Url("/pic.png") +
                                 "\" alt=\"\"><a href=\"https://pan.test/s/1\">pw</a>"));
    router_.On("/pic.png", Page("\x89PNG-bytes", "image/png"));
    router_.On("/detail/2", HeldBack(Page("<a href=\"https://pan.test/s/2\">pw2</a>")));
    router_.On("//nav/search/list?",
               Json(R"({"result":{"list":[{"title":"one","link":")" + server_.Url("/detail/1") +
                    R"("},{"title":"two","link":")" + server_.Url("/detail/2") + R"("}]}})"));
    controls_.SetContent(ControlId::编辑框1, "x");
    client_->OnSearchClicked();
    WaitIdle();
    controls_.SetCurrentRow(ControlId::超级列表框1, 0);
    client_->OnHitChosen();
    WaitIdle();
    ASSERT_EQ(controls_.Caption(ControlId::透明1), "one");
    ASSERT_FALSE(controls_.Picture(ControlId::图片框1).empty());
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框2).size(), 1u);

    controls_.SetCurrentRow(ControlId::超级列表框1, 1);
    client_->OnHitChosen();
    EXPECT_EQ(controls_.Caption(ControlId::透明1), "");
    EXPECT_EQ(controls_.Caption(ControlId::透明2), "");
    EXPECT_TRUE(controls_.Picture(ControlId::图片框1).empty());
    EXPECT_TRUE(controls_.Rows(ControlId::超级列表框2).empty());
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), search::kLoadingNotice);
    Release();
    WaitIdle();
    EXPECT_EQ(controls_.Caption(ControlId::透明1), "two");
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), "");
    ASSERT_EQ(controls_.Rows(ControlId::超级列表框2).size(), 1u);
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2)[0][1], "pw2");
}

TEST_F(WindowFeedback, AListCutToItsFirstRowsSaysSoAfterThem)
{
    struct Case
    {
        const char* name;
        int hits;
        Text notice;
    };
    const Case cases[] = {
        {"one over the limit", search::kMaxHitRows + 1, text::Utf8ToGbk("只列出了前 20000 条结果")},
        {"exactly the limit", search::kMaxHitRows, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router_.On("//nav/search/list?", Json(Hits(c.hits, "http://h/1")));
        controls_.SetContent(ControlId::编辑框1, "x");
        client_->OnSearchClicked();
        WaitIdle();
        EXPECT_EQ(controls_.Rows(ControlId::超级列表框1).size(), std::size_t(search::kMaxHitRows));
        EXPECT_EQ(controls_.Notice(ControlId::超级列表框1), c.notice);
    }
}

TEST_F(WindowFeedback, APageWithMoreLinksThanTheListTakesSaysSoAfterThem)
{
    std::string page;
    for (int i = 0; i <= search::kMaxLinkRows; ++i)
        page += "<a href=\"https://pan.test/s/" + std::to_string(i) + "\">p</a>\n";
    router_.On("/detail/many", Page(page));
    controls_.WriteContent(ControlId::跳转地址, server_.Url("/detail/many"));
    WaitIdle();
    EXPECT_EQ(controls_.Rows(ControlId::超级列表框2).size(), std::size_t(search::kMaxLinkRows));
    EXPECT_EQ(controls_.Notice(ControlId::超级列表框2), text::Utf8ToGbk("只列出了前 20000 条连接"));
}

TEST_F(WindowFeedback, EverySearchedKeywordIsOfferedAgainButAnEmptyBoxIsNot)
{
    router_.On("//nav/search/list?", Json(Hits(1, "http://h/1")));
    router_.On("//nav/sys/indexconfig?", Json(R"({"result":{"hotKeyword":[{"keywords":["侦探"]}]}})"));
    for (const char* keyword : {"长安", "", "星辰"}) {
        controls_.SetContent(ControlId::编辑框1, text::Utf8ToGbk(keyword));
        client_->OnSearchClicked();
        WaitIdle();
    }
    controls_.AppendRows(ControlId::超级列表框3, {{text::Utf8ToGbk("侦探")}});
    controls_.SetCurrentRow(ControlId::超级列表框3, 0);
    client_->OnHotKeywordChosen();
    WaitIdle();
    EXPECT_EQ(controls_.Remembered(ControlId::编辑框1),
              (std::vector<Text>{text::Utf8ToGbk("长安"), text::Utf8ToGbk("星辰"), text::Utf8ToGbk("侦探")}));
}

} // namespace
