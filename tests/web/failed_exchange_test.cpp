#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/http_server/http_server.h"
#include "support/web_helpers/tenth_of_the_time_limits.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

// What the three routines hand back when an exchange goes wrong on the wire: a failure is told as
// one, the bytes kept are the ones the routine promises, and the caller's cookies stay theirs.
namespace {

using namespace std::chrono_literals;
using namespace webtest;

struct Answer
{
    Bytes body;
    int status = -1;
    Text receivedHeaders = "stale";
    Text receivedCookies = "stale";
    Text cookies = "c=3";
};

Answer ViaRequestObject(const std::string& url, int timeoutSeconds = 5)
{
    Answer a;
    a.body = web::HttpRequestObjectClient(url, {.cookies = &a.cookies,
                                                .receivedCookies = &a.receivedCookies,
                                                .receivedHeaders = &a.receivedHeaders,
                                                .status = &a.status,
                                                .timeoutSeconds = timeoutSeconds});
    return a;
}

Answer ViaSocket(const std::string& url, const Text& proxy = {})
{
    Answer a;
    a.body = web::HttpSocketClient(url, {.cookies = &a.cookies,
                                         .receivedCookies = &a.receivedCookies,
                                         .receivedHeaders = &a.receivedHeaders,
                                         .proxy = proxy});
    return a;
}

void ExpectFailure(const Answer& a, bool withStatus)
{
    EXPECT_TRUE(a.body.empty());
    if (withStatus) {
        EXPECT_EQ(a.status, 0);
    }
    EXPECT_EQ(a.receivedHeaders, "");
    EXPECT_EQ(a.receivedCookies, "");
    EXPECT_EQ(a.cookies, "c=3");
}

const std::string kHundredBytes(100, 'h');

TEST(CutOffAnswers, AreAFailureOfTheRequestObjectAndKeepTheirBytesElsewhere)
{
    struct Case
    {
        const char* name;
        std::string reply;
        RawServer::Then then;
        std::string keptBySocketAndPage;
    } cases[] = {
        {"100 of 1000 bytes, then the connection closes",
         "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nSet-Cookie: a=1\r\n\r\n" + kHundredBytes, RawServer::Then::Close,
         kHundredBytes},
        {"40 of 100 bytes, then a stall past the time-out",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nSet-Cookie: a=1\r\n\r\n" + std::string(40, 's'),
         RawServer::Then::Hold, std::string(40, 's')},
        {"a chunked body that stops inside a chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: a=1\r\n\r\n10\r\nabc", RawServer::Then::Close,
         "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.reply, c.then);
        ExpectFailure(ViaRequestObject(server.Url("/cut"), 1), true);
        if (c.then == RawServer::Then::Hold) {
            continue; // the other routines' 30 s stall is a row of the time-out table
        }
        EXPECT_EQ(web::HttpSocketClient(server.Url("/cut")), B(c.keptBySocketAndPage));
        EXPECT_EQ(web::PageFetch(server.Url("/cut")), B(c.keptBySocketAndPage));
    }
}

TEST(CutOffAnswers, AnOversizeHeaderBlockIsAFailure)
{
    std::string head = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nContent-Length: 4\r\n";
    while (head.size() < 1'200'000) {
        head += "X-Pad: " + std::string(990, 'p') + "\r\n";
    }
    RawServer server(head + "\r\nbody", RawServer::Then::Close);
    ExpectFailure(ViaRequestObject(server.Url("/big")), true);
    ExpectFailure(ViaSocket(server.Url("/big")), false);
    EXPECT_TRUE(web::PageFetch(server.Url("/big")).empty());
}

using LiveSlowServers = TenthOfTheTimeLimits;

TEST_F(LiveSlowServers, AreNeverCut)
{
    // One byte every 160 ms against a 3 s time-out at a tenth (300 ms): the whole answer takes twice
    // the limit, but the server is never silent for as long as the limit.
    std::vector<support::RawStep> script{{0ms, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n"}};
    for (const auto& step : support::Drip("abcd", 160ms)) {
        script.push_back(step);
    }
    RawServer server(script, RawServer::Then::Close);
    const auto start = std::chrono::steady_clock::now();
    const Answer a = ViaRequestObject(server.Url("/drip"), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);
    EXPECT_EQ(a.body, B("abcd"));
    EXPECT_EQ(a.status, 200);
}

TEST(Trailers, NeverReplaceTheHeaders)
{
    RawServer server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nSet-Cookie: t=1\r\nTrailer: X-Tr\r\n\r\n"
                     "5\r\nhello\r\n0\r\nX-Tr: done\r\n\r\n",
                     RawServer::Then::Close);
    const Answer object = ViaRequestObject(server.Url("/tr"));
    EXPECT_EQ(object.body, B("hello"));
    EXPECT_EQ(object.status, 200);
    EXPECT_NE(object.receivedHeaders.find("Set-Cookie: t=1\r\n"), Text::npos);
    EXPECT_EQ(object.receivedHeaders.find("X-Tr: done"), Text::npos);
    EXPECT_EQ(object.receivedCookies, "t=1");
    EXPECT_EQ(object.cookies, "t=1; c=3");

    const Answer socket = ViaSocket(server.Url("/tr"));
    EXPECT_EQ(socket.body, B("hello"));
    EXPECT_EQ(socket.receivedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(socket.receivedHeaders.find("Set-Cookie: t=1\r\n"), Text::npos);
    EXPECT_EQ(socket.receivedHeaders.find("X-Tr: done"), Text::npos);
    EXPECT_EQ(socket.receivedCookies, "t=1");
    EXPECT_EQ(socket.cookies, "t=1; c=3");
}

TEST(Redirections, ThatLeadNowhereAreAFailure)
{
    RefusingPort refusing;
    HttpServer server;
    struct Case
    {
        const char* name;
        std::string location;
    } cases[] = {
        {"to a refused port", refusing.Url("/gone")},
        {"to itself, more than ten times", server.Url("/loop")},
        {"to another scheme", "ftp://127.0.0.1/file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetHandler([&](const RecordedRequest&, Reply& reply) {
            reply = Reply::Redirect(c.location, 302, "moved");
            reply.headers.emplace_back("Set-Cookie", "r=1");
        });
        ExpectFailure(ViaRequestObject(server.Url("/loop")), true);
        ExpectFailure(ViaSocket(server.Url("/loop")), false);
        EXPECT_TRUE(web::PageFetch(server.Url("/loop")).empty());
    }
}

TEST(SocketClientHost, IsOnlyEverAHostName)
{
    HttpServer target;
    HttpServer proxy;
    const std::string port = std::to_string(target.Port());
    struct Case
    {
        const char* name;
        std::string url;
    } cases[] = {
        {"user information before the host", "http://u@127.0.0.1:" + port + "/x"},
        {"a fragment mark before an at sign", "http://127.0.0.1#@example.invalid:" + port + "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailure(ViaSocket(c.url), false);
        // Through a proxy the address would show as sent; none is sent at all.
        ExpectFailure(ViaSocket(c.url, "127.0.0.1:" + std::to_string(proxy.Port())), false);
    }
    // The calls are synchronous: a connection would have been recorded by now.
    EXPECT_TRUE(target.Requests().empty());
    EXPECT_TRUE(proxy.Requests().empty());
}

} // namespace
