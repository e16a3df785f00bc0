#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "search/search_client.h"
#include "search/workers.h"
#include "support/answers/answers.h"
#include "support/fake_controls/fake_controls.h"
#include "support/http_server/http_server.h"
#include "support/router/router.h"
#include "web/page_fetch.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using search::ControlId;

constexpr std::size_t kWorkers = 20;
// Far above the one second the exit may take; only catches a hang.
constexpr double kHangBoundMs = 5000;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Accepts every connection, reads the request and never answers; a thread per connection, so
// all twenty requests are taken in at once.
class StalledServer : public testing::Test
{
protected:
    support::RawServer server_{"", support::RawServer::Then::Hold};
};

TEST_F(StalledServer, TwentyWorkersOnAStalledServerAreJoinedPromptlyAfterCancel)
{
    auto workers = std::make_unique<search::Workers>();
    const std::string address = server_.Url("/stalled");
    for (std::size_t i = 0; i < kWorkers; ++i)
        ASSERT_TRUE(
            workers->Start([address](const web::CancelToken& cancel) { web::PageFetch(address, {.cancel = cancel}); }));
    ASSERT_TRUE(server_.WaitForConnections(kWorkers, 10s));
    EXPECT_FALSE(workers->WaitIdle(0ms));

    const auto start = Clock::now();
    workers->CancelAll();
    workers.reset();
    const double joinedMs = MillisecondsSince(start);
    std::printf("20 stalled workers joined %.1f ms after cancel\n", joinedMs);
    EXPECT_LT(joinedMs, kHangBoundMs);
}

TEST_F(StalledServer, ClosingTheSearchClientWithTwentyStalledSearchesJoinsThemPromptly)
{
    support::FakeControls controls;
    search::Settings settings;
    settings.serviceBase = server_.BaseUrl();
    settings.counterHost = "127.0.0.1:" + std::to_string(server_.Port());
    search::Text counterPage;
    auto client = std::make_unique<search::SearchClient>(controls, settings, counterPage);
    client->OnMainWindowCreated(); // the counter and home-configuration requests stall too
    ASSERT_TRUE(server_.WaitForConnections(2, 10s));
    // Each search once the one before is on the wire.
    for (std::size_t i = 2; i < kWorkers; ++i) {
        controls.SetContent(ControlId::编辑框1, "k" + std::to_string(i));
        client->OnSearchClicked();
        ASSERT_TRUE(server_.WaitForConnections(i + 1, 10s));
    }
    EXPECT_FALSE(client->WaitIdle(0ms));

    const auto start = Clock::now();
    client->OnClosing();
    client.reset();
    const double joinedMs = MillisecondsSince(start);
    std::printf("search client with the counter and %zu searches on the wire closed in %.1f ms\n", kWorkers - 2,
                joinedMs);
    EXPECT_LT(joinedMs, kHangBoundMs);
    EXPECT_TRUE(controls.Rows(ControlId::超级列表框1).empty());
}

// The search logic alone, as the sanitizer build runs it: fifty hot-keyword choices while slow
// answers come back in an order of their own.
TEST(QuickChoices, FiftyHotKeywordChoicesLeaveOnlyTheNewestRows)
{
    constexpr int kChoices = 50;
    searchtest::Router router; // outlives the server, whose threads call it
    support::HttpServer server;
    router.Attach(server);
    router.On("/", searchtest::Page("fallback"));
    std::string keywords;
    for (int i = 0; i < kChoices; ++i)
        keywords += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\"";
    router.On("//nav/sys/indexconfig?",
              searchtest::Json(R"({"result":{"hotKeyword":[{"keywords":[)" + keywords + "]}]}}"));
    router.On("//nav/search/list?", [](const support::RecordedRequest& request) {
        const std::string keyword = request.target.substr(request.target.rfind("q=") + 2);
        support::Reply reply = searchtest::Json(
            support::SearchAnswer({{"t", keyword + "-a", "http://h/a"}, {"t", keyword + "-b", "http://h/b"}}));
        reply.mode = support::Reply::Mode::Slow;
        reply.pieceSize = 24;
        reply.pieceDelay = std::chrono::milliseconds(std::hash<std::string>{}(keyword) % 40);
        return reply;
    });

    support::FakeControls controls;
    search::Settings settings;
    settings.serviceBase = server.BaseUrl();
    settings.counterHost = "127.0.0.1:" + std::to_string(server.Port());
    search::Text counterPage;
    search::SearchClient client(controls, settings, counterPage);
    client.OnMainWindowCreated();
    ASSERT_TRUE(client.WaitIdle(10s));
    ASSERT_EQ(controls.Rows(ControlId::超级列表框3).size(), static_cast<std::size_t>(kChoices + 1));

    const std::size_t before = server.Requests().size();
    for (int i = 0; i < kChoices; ++i) {
        controls.SetCurrentRow(ControlId::超级列表框3, i);
        client.OnHotKeywordChosen();
        ASSERT_TRUE(server.WaitForRequests(before + static_cast<std::size_t>(i) + 1, 10s));
    }
    ASSERT_TRUE(client.WaitIdle(10s));

    const std::string newest = "k" + std::to_string(kChoices - 1);
    EXPECT_EQ(controls.Content(ControlId::编辑框1), newest);
    const std::vector<search::Row> expected = {{"t", newest + "-a", "http://h/a"}, {"t", newest + "-b", "http://h/b"}};
    EXPECT_EQ(controls.Rows(ControlId::超级列表框1), expected);
    EXPECT_TRUE(controls.Notice(ControlId::超级列表框1).empty());
    EXPECT_EQ(controls.BusyCount(), 0);
}

} // namespace
