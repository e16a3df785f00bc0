#include "web/page_fetch.h"

#include <gtest/gtest.h>

#include "support/http_server/http_server.h"
#include "support/web_helpers/web_test_helpers.h"
#include "text/codepage.h"
#include "web/transfer_limits.h"

namespace {

using support::HttpServer;
using support::RawServer;
using support::Reply;
using text::Bytes;

using webtest::B;

TEST(PageFetch, SendsAnHttp10GetWithItsAgentAndAcceptLine)
{
    HttpServer server;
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

TEST(PageFetch, ReturnsTheBodyWhateverTheStatusWithNulBytes)
{
    HttpServer server;
    const std::string withNul("a\0b\0\0c", 6);
    server.SetHandler([&](const support::RecordedRequest&, Reply& reply) {
        reply.status = 404;
        reply.body = withNul;
    });
    EXPECT_EQ(web::PageFetch(server.Url("/missing")), B(withNul));
}

TEST(PageFetch, FollowsRedirections)
{
    HttpServer server;
    server.SetHandler([&](const support::RecordedRequest& request, Reply& reply) {
        if (request.target == "/old") {
            reply = Reply::Redirect(server.Url("/new"), 302, "moved");
        } else {
            reply.body = "new page";
        }
    });
    EXPECT_EQ(web::PageFetch(server.Url("/old")), B("new page"));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(PageFetch, ReadsNothingFromOtherSchemes)
{
    HttpServer server;
    server.SetHandler([](const support::RecordedRequest&, Reply& reply) {
        reply = Reply::Redirect("file:///etc/hostname", 302, "moved");
    });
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

TEST(PageFetch, EscapesCharactersOutsideAsciiAsUtf8)
{
    HttpServer server;
    web::PageFetch(server.Url(text::Utf8ToGbk("/搜?q=中 文")));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/%E6%90%9C?q=%E4%B8%AD%20%E6%96%87");
}

TEST(PageFetch, GivesTheBytesReceivedWhenTheTransferBreaksOff)
{
    HttpServer server;
    server.SetHandler([](const support::RecordedRequest&, Reply& reply) {
        reply.body = "first half";
        reply.mode = Reply::Mode::CloseMidBody;
    });
    EXPECT_EQ(web::PageFetch(server.Url("/broken")), B("first half"));
}

TEST(PageFetch, GivesNothingForARefusedConnection)
{
    webtest::RefusingPort port;
    EXPECT_TRUE(web::PageFetch(port.Url("/x")).empty());
}

TEST(PageFetch, RefusesAnUntrustedCertificate)
{
    HttpServer server(HttpServer::Scheme::Https);
    EXPECT_TRUE(web::PageFetch(server.Url("/secret")).empty());
    EXPECT_TRUE(server.WaitForFailedHandshakes(1));
    EXPECT_TRUE(server.Requests().empty());
}

TEST(PageFetch, CapsAnEndlessBody)
{
    HttpServer server;
    server.SetHandler([](const support::RecordedRequest&, Reply& reply) {
        reply.body = "endless ";
        reply.mode = Reply::Mode::Endless;
    });
    const Bytes body = web::PageFetch(server.Url("/endless"));
    EXPECT_EQ(body.size(), web::kMaxBodyBytes);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), B("endless "));
}

TEST(PageFetch, ADeadServerIsLeftWhenTheCallIsCancelled)
{
    RawServer server("", RawServer::Then::Hold);
    web::CancelToken cancel;
    Bytes body = B("untouched");
    std::thread canceller([&] {
        if (server.WaitForConnections(1)) {
            cancel.Cancel();
        }
    });
    web::CancelToken rescue;
    const bool returned = webtest::ReturnsWithin(
        std::chrono::seconds(10), rescue, [&] { body = web::PageFetch(server.Url("/dead"), {.cancel = cancel}); });
    canceller.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(body.empty());
}

TEST(PageFetch, AStalledBodyIsCutOffByCancel)
{
    HttpServer server;
    server.SetHandler([](const support::RecordedRequest&, Reply& reply) {
        reply.body = "partial";
        reply.mode = Reply::Mode::StallAfterHeaders;
    });
    web::CancelToken cancel;
    Bytes body;
    std::thread canceller([&] {
        server.WaitForRequests(1);
        cancel.Cancel();
    });
    const bool returned = webtest::ReturnsWithin(
        std::chrono::seconds(10), cancel, [&] { body = web::PageFetch(server.Url("/stall"), {.cancel = cancel}); });
    canceller.join();
    EXPECT_TRUE(returned);
    // The cancel may come before or after the first bytes reached the client.
    EXPECT_TRUE(body.empty() || body == B("partial"));
}

} // namespace

namespace {

TEST(PageFetch, StopsFollowingAnEndlessRedirectionLoop)
{
    HttpServer server;
    server.SetHandler([&](const support::RecordedRequest&, Reply& reply) {
        reply = Reply::Redirect(server.Url("/again"), 302, "loop");
    });
    EXPECT_TRUE(web::PageFetch(server.Url("/again")).empty());
    EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(web::kMaxRedirects + 1));
}

} // namespace
