#include "web/http_socket_client.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/web_helpers/held_answer.h"
#include "support/web_helpers/served_test.h"
#include "support/web_helpers/web_test_helpers.h"
#include "text/codepage.h"
#include "web/transfer_limits.h"

namespace {

using namespace webtest;
using web::HttpSocketClient;

class SocketClient : public ServedTest
{
};

TEST_F(SocketClient, SendsTheCompletedHeadersAndTheAgentOfTheHandle)
{
    const Text url = server.Url("/count1/count.asp?id=71140&sx=2&ys=43");
    Text headers;
    const Bytes body = HttpSocketClient(url, 0, "ignored for GET", nullptr, nullptr, &headers);
    EXPECT_EQ(body, B("ok"));
    EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url +
                           "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");
    const auto request = LastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.target, "/count1/count.asp?id=71140&sx=2&ys=43");
    EXPECT_EQ(request.Headers("User-Agent"), std::vector<std::string>{kAgent});
    EXPECT_EQ(request.Header("Referer"), url);
    EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
    EXPECT_FALSE(request.HasHeader("Content-Length"));
    EXPECT_EQ(request.body, "");
}

TEST_F(SocketClient, PostsTheTextBodyAndWritesItIntoBodyBytes)
{
    server.SetHandler([](const RecordedRequest& request, Reply& reply) { reply.body = request.body; });
    Bytes bodyBytes;
    EXPECT_EQ(HttpSocketClient(server.Url("/p"), 1, "a=1", nullptr, nullptr, nullptr, nullptr, false, &bodyBytes),
              B("a=1"));
    EXPECT_EQ(bodyBytes, B("a=1"));
    EXPECT_EQ(LastRequest().Header("Content-Length"), "3");

    Bytes raw = B(std::string("\0z", 2));
    EXPECT_EQ(HttpSocketClient(server.Url("/p"), 1, "not sent", nullptr, nullptr, nullptr, nullptr, false, &raw),
              B(std::string("\0z", 2)));
}

TEST_F(SocketClient, HeadHasNoBody)
{
    EXPECT_TRUE(HttpSocketClient(server.Url("/h"), 2).empty());
    EXPECT_EQ(LastRequest().method, "HEAD");
}

TEST_F(SocketClient, ACallersAgentLineInAnyCaseIsTheAgent)
{
    Text headers = "user-agent: X";
    HttpSocketClient(server.Url("/a"), 0, {}, nullptr, nullptr, &headers);
    EXPECT_EQ(LastRequest().Headers("User-Agent"), std::vector<std::string>{"X"});
}

TEST_F(SocketClient, GivenCookiesAreSentAndMergedWithThePlatformStoreOff)
{
    server.SetHandler([](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/set") {
            reply.headers = {{"Set-Cookie", "store_given=1; path=/"}};
        } else {
            reply.headers = {{"Set-Cookie", "a=1; path=/"}, {"set-cookie", "b=2"}};
        }
    });
    HttpSocketClient(server.Url("/set")); // puts a cookie into the platform store

    struct Case
    {
        const char* name;
        Text cookies;
        std::vector<std::string> sent;
        Text merged;
    } cases[] = {
        {"empty cookies", "", {}, "a=1; b=2"},
        {"one old cookie", "c=3", {"c=3"}, "a=1; b=2; c=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text cookies = c.cookies;
        Text received;
        HttpSocketClient(server.Url("/c"), 0, {}, &cookies, &received);
        EXPECT_EQ(LastRequest().Headers("Cookie"), c.sent);
        EXPECT_EQ(cookies, c.merged);
        EXPECT_EQ(received, "a=1;b=2");
    }
}

TEST_F(SocketClient, OmittedCookiesUseThePlatformStore)
{
    server.SetHandler([](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/first") {
            reply.headers = {{"Set-Cookie", "store_omitted=7; path=/"}, {"Set-Cookie", "other=8"}};
        }
    });
    Text received;
    HttpSocketClient(server.Url("/first"), 0, {}, nullptr, &received);
    EXPECT_EQ(received, "store_omitted=7; other=8");
    HttpSocketClient(server.Url("/second"));
    const auto cookie = LastRequest().Header("Cookie");
    EXPECT_NE(cookie.find("store_omitted=7"), std::string::npos);
    EXPECT_NE(cookie.find("other=8"), std::string::npos);
}

TEST_F(SocketClient, HandsBackTheRawHeaderBlockWithItsStatusLine)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.status = 404;
        reply.headers = {{"SET-cookie", "k=v"}};
        reply.body = "gone";
    });
    Text receivedHeaders;
    EXPECT_EQ(HttpSocketClient(server.Url("/x"), 0, {}, nullptr, nullptr, nullptr, &receivedHeaders), B("gone"));
    EXPECT_EQ(receivedHeaders.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
    EXPECT_NE(receivedHeaders.find("\r\nSet-Cookie: k=v\r\n"), Text::npos);
}

TEST_F(SocketClient, AHeaderBlockTooLargeForItsBufferGivesNoCookies)
{
    struct Case
    {
        const char* name;
        std::size_t padding;
        bool fits;
    } cases[] = {{"small block", 100, true}, {"block over 4999 bytes", 5000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetHandler([&](const RecordedRequest&, Reply& reply) {
            reply.headers = {{"X-Padding", std::string(c.padding, 'p')}, {"Set-Cookie", "big=1"}};
            reply.body = "still here";
        });
        Text cookies = "c=3";
        Text receivedHeaders;
        EXPECT_EQ(HttpSocketClient(server.Url("/big"), 0, {}, &cookies, nullptr, nullptr, &receivedHeaders),
                  B("still here"));
        EXPECT_EQ(cookies, c.fits ? "big=1; c=3" : "c=3");
        EXPECT_EQ(receivedHeaders.empty(), !c.fits);
    }
}

TEST_F(SocketClient, NoRedirectReturnsTheRedirection)
{
    server.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/from") {
            reply = Reply::Redirect(server.Url("/to"), 302, "moved");
        }
    });
    Text receivedHeaders;
    EXPECT_EQ(HttpSocketClient(server.Url("/from"), 0, {}, nullptr, nullptr, nullptr, &receivedHeaders, true),
              B("moved"));
    EXPECT_EQ(receivedHeaders.rfind("HTTP/1.1 302", 0), 0u);
    EXPECT_EQ(HttpSocketClient(server.Url("/from")), B("ok"));
    EXPECT_EQ(LastRequest().target, "/to");
}

TEST_F(SocketClient, ReadsNothingFromOtherSchemesOnRedirection)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) { reply = Reply::Redirect("file:///etc/hostname"); });
    EXPECT_TRUE(HttpSocketClient(server.Url("/to-file")).empty());
}

TEST_F(SocketClient, CapsAnEndlessBody)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) { reply.mode = Reply::Mode::Endless; });
    EXPECT_EQ(HttpSocketClient(server.Url("/endless")).size(), web::kMaxBodyBytes);
}

TEST(SocketClientFailures, AnUnreachablePortLeavesEmptyResults)
{
    RefusingPort port;
    Text cookies = "x = 1";
    Text headers;
    Text received = "stale";
    EXPECT_TRUE(HttpSocketClient(port.Url("/x"), 0, {}, &cookies, &received, &headers).empty());
    EXPECT_EQ(cookies, "x=1");
    EXPECT_EQ(received, "");
    EXPECT_EQ(headers.rfind("Accept: */*", 0), 0u);
}

TEST(SocketClientFailures, RefusesAnUntrustedCertificate)
{
    HttpServer server(HttpServer::Scheme::Https);
    EXPECT_TRUE(HttpSocketClient(server.Url("/")).empty());
    EXPECT_TRUE(server.WaitForFailedHandshakes(1));
    EXPECT_TRUE(server.Requests().empty());
}

TEST(SocketClientFailures, ADeadServerIsLeftWhenCancelled)
{
    HeldAnswer dead;
    dead.CancelOnceConnected();
    Bytes body = B("untouched");
    EXPECT_TRUE(dead.Returns(std::chrono::seconds(10),
                             [&] { body = HttpSocketClient(dead.Url("/dead"), {.cancel = dead.Token()}); }));
    EXPECT_TRUE(body.empty());
}

// Records every call of the socket client on the internet API and plays a canned exchange.
class RecordingApi : public web::InternetApi
{
public:
    std::vector<std::string> calls;
    bool failOpen = false, failConnect = false, failRequest = false;
    Bytes body = B("canned");
    std::string headerBlock = "HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\n\r\n";
    std::size_t readPos = 0;

    web::InternetHandle Open(const Text& agent, int type, const Text& proxy, const Text& bypass,
                             std::uint32_t flags) override
    {
        Note("Open " + agent + "|" + std::to_string(type) + "|" + proxy + "|" + bypass + "|" + std::to_string(flags));
        return failOpen ? 0 : 1;
    }
    web::InternetHandle Connect(web::InternetHandle internet, const Text& host, int port, const Text& user,
                                const Text& password, int service, std::uint32_t flags, std::uintptr_t context) override
    {
        Note("Connect " + std::to_string(internet) + "|" + host + "|" + std::to_string(port) + "|" + user + "|" +
             password + "|" + std::to_string(service) + "|" + std::to_string(flags) + "|" + std::to_string(context));
        return failConnect ? 0 : 2;
    }
    web::InternetHandle OpenRequest(web::InternetHandle connection, const Text& verb, const Text& path,
                                    const Text& version, const Text& referrer, std::uint32_t flags,
                                    std::uintptr_t context) override
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", flags);
        Note("OpenRequest " + std::to_string(connection) + "|" + verb + "|" + path + "|" + version + "|" + referrer +
             "|" + hex + "|" + std::to_string(context));
        return failRequest ? 0 : 3;
    }
    bool SendRequest(web::InternetHandle request, const Text& headers, const Bytes& sent) override
    {
        Note("SendRequest " + std::to_string(request) + "|" + headers + "|" + std::string(sent.begin(), sent.end()));
        return true;
    }
    bool ReadFile(web::InternetHandle, std::uint8_t* buffer, std::size_t size, std::size_t* read) override
    {
        Note("ReadFile " + std::to_string(size));
        *read = std::min(size, body.size() - readPos);
        if (*read > 0) {
            std::memcpy(buffer, body.data() + readPos, *read);
        }
        readPos += *read;
        return true;
    }
    bool QueryInfo(web::InternetHandle, std::uint32_t level, char* buffer, std::size_t* length) override
    {
        Note("QueryInfo " + std::to_string(level) + "|" + std::to_string(*length));
        std::memcpy(buffer, headerBlock.c_str(), headerBlock.size() + 1);
        *length = headerBlock.size();
        return true;
    }
    bool CloseHandle(web::InternetHandle handle) override
    {
        Note("Close " + std::to_string(handle));
        return true;
    }

    std::string First(std::string_view prefix) const
    {
        for (const auto& call : calls) {
            if (call.rfind(prefix, 0) == 0) {
                return call;
            }
        }
        return {};
    }

private:
    void Note(std::string call) { calls.push_back(std::move(call)); }
};

TEST(SocketClientCalls, FlagsHostPortAndPath)
{
    struct Case
    {
        const char* name;
        Text url;
        bool cookiesGiven;
        bool noRedirect;
        std::string connect;
        std::string request;
    } cases[] = {
        {"plain address", "http://HOST:8080/A/b?c=1", false, false, "Connect 1|host|8080|||3|0|0",
         "OpenRequest 2|GET|/A/b?c=1|HTTP/1.1||80004010|0"},
        {"https without a path", "https://host", false, false, "Connect 1|host|443|||3|0|0",
         "OpenRequest 2|GET|/|HTTP/1.1||80800010|0"},
        {"HTTPS in capitals", "HTTPS://host/x", false, false, "Connect 1|host|443|||3|0|0",
         "OpenRequest 2|GET|/x|HTTP/1.1||80800010|0"},
        {"no scheme", "host/x", false, false, "Connect 1|host|80|||3|0|0", "OpenRequest 2|GET|/x|HTTP/1.1||80004010|0"},
        {"cookies given", "http://h/", true, false, "Connect 1|h|80|||3|0|0",
         "OpenRequest 2|GET|/|HTTP/1.1||80084010|0"},
        {"no redirect", "http://h/", false, true, "Connect 1|h|80|||3|0|0", "OpenRequest 2|GET|/|HTTP/1.1||80204010|0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApi api;
        Text cookies;
        HttpSocketClient(api, c.url, {.cookies = c.cookiesGiven ? &cookies : nullptr, .noRedirect = c.noRedirect});
        EXPECT_EQ(api.First("Connect"), c.connect);
        EXPECT_EQ(api.First("OpenRequest"), c.request);
    }
}

TEST(SocketClientCalls, AgentAndProxyOfTheInternetHandle)
{
    struct Case
    {
        const char* name;
        Text url;
        Text headers;
        Text proxy;
        std::string open;
    } cases[] = {
        {"direct", "http://h/", "", "", std::string("Open ") + kAgent + "|1|||0"},
        {"proxy for a plain address", "http://h/", "", "p:3128", std::string("Open ") + kAgent + "|3|http=p:3128||0"},
        {"proxy for a secure address", "https://h/", "", "p:3128", std::string("Open ") + kAgent + "|3|p:3128||0"},
        {"own agent, any case, trimmed", "http://h/", "X-A: 1\r\nuser-AGENT:  X \r\nX-B: 2", "", "Open X|1|||0"},
        {"empty own agent", "http://h/", "User-Agent:", "", "Open |1|||0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApi api;
        Text headers = c.headers;
        HttpSocketClient(api, c.url, {.headers = &headers, .proxy = c.proxy});
        EXPECT_EQ(api.First("Open"), c.open);
    }
}

TEST(SocketClientCalls, SendReadQueryAndCloseInOrder)
{
    RecordingApi api;
    api.body = B(std::string(2500, 'b'));
    Text cookies = "c=3";
    Text received;
    Text receivedHeaders;
    Bytes bodyBytes;
    const Bytes result = HttpSocketClient(api, "http://h/p",
                                          {.method = 1,
                                           .body = "a=1",
                                           .cookies = &cookies,
                                           .receivedCookies = &received,
                                           .receivedHeaders = &receivedHeaders,
                                           .bodyBytes = &bodyBytes});
    EXPECT_EQ(result, api.body);
    EXPECT_EQ(bodyBytes, B("a=1"));
    const std::vector<std::string> tail(api.calls.begin() + 3, api.calls.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"SendRequest 3|Accept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\nCookie: c=3|a=1",
                                        "ReadFile 1024", "ReadFile 1024", "ReadFile 1024", "ReadFile 1024",
                                        "QueryInfo 22|5000", "Close 3", "Close 2", "Close 1"}));
    EXPECT_EQ(receivedHeaders, api.headerBlock);
    EXPECT_EQ(received, "s=1");
    EXPECT_EQ(cookies, "s=1; c=3");
}

TEST(SocketClientCalls, AMissingHandleClosesWhatWasOpenedAndTouchesNothing)
{
    struct Case
    {
        const char* name;
        bool failOpen, failConnect, failRequest;
        std::vector<std::string> closes;
    } cases[] = {
        {"no internet handle", true, false, false, {}},
        {"no connection", false, true, false, {"Close 1"}},
        {"no request", false, false, true, {"Close 2", "Close 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApi api;
        api.failOpen = c.failOpen;
        api.failConnect = c.failConnect;
        api.failRequest = c.failRequest;
        Text cookies = "a = 1";
        Text headers = "X: 1";
        Text received = "r";
        Bytes bodyBytes;
        EXPECT_TRUE(HttpSocketClient(api, "http://h/",
                                     {.method = 1,
                                      .body = "b",
                                      .cookies = &cookies,
                                      .receivedCookies = &received,
                                      .headers = &headers,
                                      .bodyBytes = &bodyBytes})
                        .empty());
        std::vector<std::string> closes;
        for (const auto& call : api.calls) {
            if (call.rfind("Close", 0) == 0) {
                closes.push_back(call);
            }
        }
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(api.First("SendRequest"), "");
        EXPECT_EQ(cookies, "a = 1");
        EXPECT_EQ(headers, "X: 1");
        EXPECT_EQ(received, "r");
        EXPECT_TRUE(bodyBytes.empty());
    }
}

TEST(SocketClientCalls, OmittedCookiesAreNotMerged)
{
    RecordingApi api;
    api.headerBlock = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nset-cookie: b=2\r\n\r\n";
    Text received;
    HttpSocketClient(api, "http://h/", {.receivedCookies = &received});
    EXPECT_EQ(received, "a=1; b=2");
    EXPECT_EQ(api.First("SendRequest"), "SendRequest 3|Accept: */*\r\nReferer: http://h/\r\nAccept-Language: zh-cn\r\n"
                                        "Content-Type: application/x-www-form-urlencoded|");
}

} // namespace
