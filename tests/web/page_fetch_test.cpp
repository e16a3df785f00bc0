#include "web/page_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/web_helpers/held_answer.h"
#include "support/web_helpers/served_test.h"
#include "support/web_helpers/web_test_helpers.h"
#include "text/codepage.h"
#include "web/transfer_limits.h"

namespace {

using namespace webtest;

class PageFetch : public ServedTest
{
};

TEST_F(PageFetch, SendsAnHttp10GetWithItsAgentAndAcceptLine)
{
    const Bytes body = web::PageFetch(server.Url("/page?id=7"));
    EXPECT_EQ(body, B("ok"));
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/page?id=7");
    EXPECT_EQ(request.version, "HTTP/1.0");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(request.Headers("Accept"), std::vector<std::string>{"*/*"});
    EXPECT_FALSE(request.HasHeader("Cookie"));
    EXPECT_FALSE(request.HasHeader("Content-Length"));
    EXPECT_EQ(request.body, "");
}

TEST_F(PageFetch, ReturnsTheBodyWhateverTheStatusWithNulBytes)
{
    const std::string withNul("a\0b\0\0c", 6);
    server.SetHandler([&](const RecordedRequest&, Reply& reply) {
        reply.status = 404;
        reply.body = withNul;
    });
    EXPECT_EQ(web::PageFetch(server.Url("/missing")), B(withNul));
}

TEST_F(PageFetch, FollowsRedirections)
{
    server.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/old") {
            reply = Reply::Redirect(server.Url("/new"), 302, "moved");
        } else {
            reply.body = "new page";
        }
    });
    EXPECT_EQ(web::PageFetch(server.Url("/old")), B("new page"));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(PageFetch, ADeadlineHoldsOverEveryRedirectionHopTogether)
{
    // Each hop answers after a quarter of a second, well inside the deadline; ten of them are not.
    server.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const int hop = std::stoi(request.target.substr(std::string("/hop/").size()));
        reply = Reply::Redirect(server.Url("/hop/" + std::to_string(hop + 1)), 302, "moved");
    });
    web::PageFetchOptions options;
    options.deadline = std::chrono::milliseconds(600);
    const web::RequestResult result = web::FetchPage(server.Url("/hop/0"), options);
    EXPECT_EQ(result.failure, web::FailureReason::TimeOut);
    EXPECT_TRUE(result.body.empty());
    EXPECT_LE(server.Requests().size(), 3u) << "the deadline restarted at a hop";
}

TEST_F(PageFetch, ReadsNothingFromOtherSchemes)
{
    server.SetHandler(
        [](const RecordedRequest&, Reply& reply) { reply = Reply::Redirect("file:///etc/hostname", 302, "moved"); });
    struct Case
    {
        const char* name;
        std::string address;
    } cases[] = {
        {"empty address", ""},
        {"file address", "file:///etc/hostname"},
        {"redirection to a file address", server.Url("/to-file")},
        {"ftp address", "ftp://127.0.0.1/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(web::PageFetch(c.address).empty());
    }
}

TEST_F(PageFetch, EscapesCharactersOutsideAsciiAsUtf8)
{
    web::PageFetch(server.Url(text::Utf8ToGbk("/搜?q=中 文")));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/%E6%90%9C?q=%E4%B8%AD%20%E6%96%87");
}

TEST_F(PageFetch, GivesTheBytesReceivedWhenTheTransferBreaksOff)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.body = "first half";
        reply.mode = Reply::Mode::CloseMidBody;
    });
    EXPECT_EQ(web::PageFetch(server.Url("/broken")), B("first half"));
}

TEST_F(PageFetch, GivesNothingForARefusedConnection)
{
    RefusingPort port;
    EXPECT_TRUE(web::PageFetch(port.Url("/x")).empty());
}

TEST_F(PageFetch, RefusesAnUntrustedCertificate)
{
    HttpServer tls(HttpServer::Scheme::Https);
    EXPECT_TRUE(web::PageFetch(tls.Url("/secret")).empty());
    EXPECT_TRUE(tls.WaitForFailedHandshakes(1));
    EXPECT_TRUE(tls.Requests().empty());
}

TEST_F(PageFetch, CapsAnEndlessBody)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.body = "endless ";
        reply.mode = Reply::Mode::Endless;
    });
    const Bytes body = web::PageFetch(server.Url("/endless"));
    EXPECT_EQ(body.size(), web::kMaxBodyBytes);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), B("endless "));
}

TEST_F(PageFetch, ADeadServerIsLeftWhenTheCallIsCancelled)
{
    HeldAnswer dead;
    dead.CancelOnceConnected();
    Bytes body = B("untouched");
    EXPECT_TRUE(dead.Returns(std::chrono::seconds(10),
                             [&] { body = web::PageFetch(dead.Url("/dead"), {.cancel = dead.Token()}); }));
    EXPECT_TRUE(body.empty());
}

TEST_F(PageFetch, AStalledBodyIsCutOffByCancel)
{
    HeldAnswer stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    stalled.CancelOnceConnected();
    Bytes body;
    EXPECT_TRUE(stalled.Returns(std::chrono::seconds(10),
                                [&] { body = web::PageFetch(stalled.Url("/stall"), {.cancel = stalled.Token()}); }));
    // The cancel may come before or after the first bytes reached the client.
    EXPECT_TRUE(body.empty() || body == B("partial"));
}

TEST_F(PageFetch, StopsFollowingAnEndlessRedirectionLoop)
{
    server.SetHandler(
        [&](const RecordedRequest&, Reply& reply) { reply = Reply::Redirect(server.Url("/again"), 302, "loop"); });
    EXPECT_TRUE(web::PageFetch(server.Url("/again")).empty());
    EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(web::kMaxRedirects + 1));
}

} // namespace
