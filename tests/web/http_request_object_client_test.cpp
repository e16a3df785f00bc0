#include "web/http_request_object_client.h"

#include <gtest/gtest.h>

#include "support/web_helpers/held_answer.h"
#include "support/web_helpers/served_test.h"
#include "support/web_helpers/web_test_helpers.h"
#include "text/codepage.h"
#include "web/transfer_limits.h"

namespace {

using namespace webtest;
using web::HttpRequestObjectClient;

std::vector<std::string> Names(const RecordedRequest& request)
{
    std::vector<std::string> names;
    for (const auto& header : request.headers) {
        names.push_back(header.first);
    }
    return names;
}

class RequestObjectClient : public ServedTest
{
};

TEST_F(RequestObjectClient, CompletesTheDefaultHeadersAndSendsThemInOrder)
{
    const std::string url = server.Url("/list?a=1");
    Text headers;
    const Bytes body = HttpRequestObjectClient(url, 0, {}, nullptr, nullptr, &headers);
    EXPECT_EQ(body, B("ok"));
    EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kAgent +
                           "\r\nContent-Type: application/x-www-form-urlencoded");
    const auto request = OnlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/list?a=1");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(Names(request),
              (std::vector<std::string>{"Host", "Accept", "Referer", "Accept-Language", "User-Agent", "Content-Type"}));
    EXPECT_EQ(request.Header("Referer"), url);
    EXPECT_EQ(request.Header("User-Agent"), kAgent);
    EXPECT_FALSE(request.HasHeader("Cookie"));
}

TEST_F(RequestObjectClient, MapsTheMethodNumber)
{
    struct Case
    {
        const char* name;
        int method;
        const char* wire;
        const char* body;
    } cases[] = {
        {"0 is GET", 0, "GET", "ok"},
        {"1 is POST", 1, "POST", "ok"},
        {"2 is HEAD with no body", 2, "HEAD", ""},
        {"5 counts as GET", 5, "GET", "ok"},
        {"-1 counts as GET", -1, "GET", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const Bytes body =
            HttpRequestObjectClient(server.Url("/m"), c.method, {}, nullptr, nullptr, nullptr, nullptr, &status);
        EXPECT_EQ(body, B(c.body));
        EXPECT_EQ(status, 200);
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests().back().method, c.wire);
    }
}

TEST_F(RequestObjectClient, PostsBodyBytesBeforeTheTextBody)
{
    server.SetHandler([](const RecordedRequest& request, Reply& reply) { reply.body = request.body; });
    const std::string raw("x\0y\xff", 4);
    EXPECT_EQ(HttpRequestObjectClient(server.Url("/echo"), 1, "ignored", nullptr, nullptr, nullptr, nullptr, nullptr,
                                      false, B(raw)),
              B(raw));
    EXPECT_EQ(HttpRequestObjectClient(server.Url("/echo"), 1, "a=1&b=2"), B("a=1&b=2"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, raw);
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].Header("Content-Length"), "7");
}

TEST_F(RequestObjectClient, KeepsTheCallersHeaderLines)
{
    struct Case
    {
        const char* name;
        Text headers;
        std::vector<std::string> accept;
        std::string agent;
    } cases[] = {
        {"lower-case accept gets the default one after it", "accept: text/html", {"text/html", "*/*"}, kAgent},
        {"own agent replaces the default", "User-Agent: X", {"*/*"}, "X"},
        {"several lines and one without a colon", "X-One: 1\r\ngarbage\r\nUser-Agent: Y", {"*/*"}, "Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Text headers = c.headers;
        HttpRequestObjectClient(server.Url("/h"), 0, {}, nullptr, nullptr, &headers);
        ASSERT_FALSE(server.Requests().empty());
        const auto request = server.Requests().back();
        EXPECT_EQ(request.Headers("Accept"), c.accept);
        EXPECT_EQ(request.Headers("User-Agent"), std::vector<std::string>{c.agent});
        EXPECT_EQ(headers.rfind(c.headers, 0), 0u);
        EXPECT_FALSE(request.HasHeader("garbage"));
    }
    EXPECT_EQ(server.Requests().back().Header("X-One"), "1");
}

TEST_F(RequestObjectClient, SendsAndMergesCookies)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.headers = {{"Set-Cookie", "a=1; path=/"}, {"set-cookie", "b=2"}};
    });
    Text cookies = "c=3";
    Text received;
    Text receivedHeaders;
    HttpRequestObjectClient(server.Url("/c"), 0, {}, &cookies, &received, nullptr, &receivedHeaders);
    EXPECT_EQ(received, "a=1;b=2");
    EXPECT_EQ(cookies, "a=1; b=2; c=3");
    EXPECT_EQ(OnlyRequest().Headers("Cookie"), std::vector<std::string>{"c=3"});
    EXPECT_EQ(Names(OnlyRequest())[1], "Cookie"); // before the caller's and the default lines
    EXPECT_NE(receivedHeaders.find("Set-Cookie: b=2"), Text::npos);
    EXPECT_EQ(receivedHeaders.find("HTTP/1.1"), Text::npos);
}

TEST_F(RequestObjectClient, DeletedAndEmptyCookies)
{
    struct Case
    {
        const char* name;
        const char* setCookie;
        const char* merged;
    } cases[] = {
        {"=deleted drops the cookie", "sid=deleted; path=/", "a=1"},
        {"an empty value replaces it", "sid=; path=/", "sid=; a=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetHandler([&](const RecordedRequest&, Reply& reply) { reply.headers = {{"Set-Cookie", c.setCookie}}; });
        Text cookies = "sid=old; a=1";
        HttpRequestObjectClient(server.Url("/c"), 0, {}, &cookies);
        EXPECT_EQ(cookies, c.merged);
    }
}

TEST_F(RequestObjectClient, NoRedirectReturnsTheRedirectionItself)
{
    server.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/from") {
            reply = Reply::Redirect(server.Url("/to"), 302, "see elsewhere");
        } else {
            reply.body = "arrived";
        }
    });
    int status = 0;
    Text headers;
    EXPECT_EQ(HttpRequestObjectClient(server.Url("/from"), 0, {}, nullptr, nullptr, nullptr, &headers, &status, true),
              B("see elsewhere"));
    EXPECT_EQ(status, 302);
    EXPECT_NE(headers.find("Location: " + server.Url("/to")), Text::npos);
    EXPECT_EQ(server.Requests().size(), 1u);

    EXPECT_EQ(HttpRequestObjectClient(server.Url("/from"), 0, {}, nullptr, nullptr, nullptr, nullptr, &status),
              B("arrived"));
    EXPECT_EQ(status, 200);
}

TEST_F(RequestObjectClient, ASuppliedObjectKeepsRedirectionSwitchedOff)
{
    server.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/from") {
            reply = Reply::Redirect(server.Url("/to"));
        }
    });
    auto object = std::make_shared<web::HttpRequestObject>();
    int status = 0;
    auto call = [&](bool noRedirect) {
        HttpRequestObjectClient(server.Url("/from"),
                                {.status = &status, .noRedirect = noRedirect, .requestObject = object});
        return status;
    };
    EXPECT_EQ(call(false), 200);
    EXPECT_EQ(call(true), 302);
    EXPECT_EQ(call(false), 302);
}

TEST_F(RequestObjectClient, SendsTheKeywordPercentEscapedAsUtf8)
{
    const Text url =
        server.Url("//nav/search/list?version_code=18&dev_id=d&api_version=1&q=") + text::Utf8ToGbk("中文 x") + "%41";
    HttpRequestObjectClient(url, 0);
    EXPECT_EQ(OnlyRequest().target,
              "//nav/search/list?version_code=18&dev_id=d&api_version=1&q=%E4%B8%AD%E6%96%87%20x%41");
}

TEST_F(RequestObjectClient, AFailedExchangeLeavesEmptyResults)
{
    RefusingPort port;
    Text cookies = "a=1; a=2";
    Text received = "stale";
    Text headers;
    Text receivedHeaders = "stale";
    int status = 99;
    const Bytes body =
        HttpRequestObjectClient(port.Url("/x"), 0, {}, &cookies, &received, &headers, &receivedHeaders, &status);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(receivedHeaders, "");
    EXPECT_EQ(received, "");
    EXPECT_EQ(cookies, "a=1");
    EXPECT_EQ(headers.rfind("Accept: */*\r\nReferer: ", 0), 0u);
}

TEST_F(RequestObjectClient, ReadsNothingFromOtherSchemes)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) { reply = Reply::Redirect("file:///etc/hostname"); });
    EXPECT_TRUE(HttpRequestObjectClient("file:///etc/hostname").empty());
    EXPECT_TRUE(HttpRequestObjectClient(server.Url("/to-file")).empty());
}

TEST_F(RequestObjectClient, AnErrorStatusIsNoFailure)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.status = 500;
        reply.body = std::string("err\0or", 6);
    });
    int status = 0;
    EXPECT_EQ(HttpRequestObjectClient(server.Url("/e"), 0, {}, nullptr, nullptr, nullptr, nullptr, &status),
              B(std::string("err\0or", 6)));
    EXPECT_EQ(status, 500);
}

TEST_F(RequestObjectClient, CapsAnEndlessBody)
{
    server.SetHandler([](const RecordedRequest&, Reply& reply) { reply.mode = Reply::Mode::Endless; });
    EXPECT_EQ(HttpRequestObjectClient(server.Url("/endless")).size(), web::kMaxBodyBytes);
}

TEST(RequestObjectClientTls, RefusesAnUntrustedCertificate)
{
    HttpServer server(HttpServer::Scheme::Https);
    int status = 99;
    EXPECT_TRUE(HttpRequestObjectClient(server.Url("/"), 0, {}, nullptr, nullptr, nullptr, nullptr, &status).empty());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(server.WaitForFailedHandshakes(1));
    EXPECT_TRUE(server.Requests().empty());
}

TEST(RequestObjectClientDeadServer, TimeOutsEndTheCall)
{
    HeldAnswer dead;
    auto object = std::make_shared<web::HttpRequestObject>();
    object->SetCancelToken(dead.Token());
    int status = 99;
    Bytes body = B("untouched");
    EXPECT_TRUE(dead.Returns(std::chrono::seconds(20), [&] {
        body = HttpRequestObjectClient(dead.Url("/dead"),
                                       {.status = &status, .timeoutSeconds = 1, .requestObject = object});
    }));
    EXPECT_TRUE(dead.WaitForConnections(1, std::chrono::milliseconds(0)));
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(status, 0);
}

TEST(RequestObjectClientDeadServer, CancelEndsACallOnTheObjectsOwnTimeOuts)
{
    HeldAnswer stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
    auto object = std::make_shared<web::HttpRequestObject>();
    object->SetCancelToken(stalled.Token());
    stalled.CancelOnceConnected();
    Bytes body;
    EXPECT_TRUE(stalled.Returns(std::chrono::seconds(10), [&] {
        body = HttpRequestObjectClient(stalled.Url("/stall"), {.timeoutSeconds = -1, .requestObject = object});
    }));
    EXPECT_LE(body.size(), 4u);
}

// Records the calls the client makes and answers with a canned response.
class RecordingObject : public web::HttpRequestObject
{
public:
    std::vector<std::string> calls;
    std::string responseHeaders;

    bool SetTimeouts(long a, long b, long c, long d) override
    {
        return Note("SetTimeouts " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                    std::to_string(d));
    }
    bool SetProxy(int setting, const std::string& server) override
    {
        return Note("SetProxy " + std::to_string(setting) + " " + server);
    }
    bool SetCredentials(const std::string& user, const std::string& password, int target) override
    {
        return Note("SetCredentials " + user + " " + password + " " + std::to_string(target));
    }
    bool Open(const std::string& method, const std::string& url, bool async) override
    {
        return Note("Open " + method + " " + url + (async ? " async" : " sync"));
    }
    bool SetOption(int index, int value) override
    {
        return Note("SetOption " + std::to_string(index) + " " + std::to_string(value));
    }
    bool SetRequestHeader(const std::string& name, const std::string& value) override
    {
        return Note("SetRequestHeader " + name + ": " + value);
    }
    bool Send(const Bytes& body) override { return Note("Send bytes " + std::string(body.begin(), body.end())); }
    bool Send(const std::string& body) override { return Note("Send text " + body); }
    Bytes ResponseBody() const override { return B("canned"); }
    std::string GetAllResponseHeaders() const override { return responseHeaders; }
    long Status() const override { return 203; }

private:
    bool Note(std::string call)
    {
        calls.push_back(std::move(call));
        return true;
    }
};

std::vector<std::string> Matching(const std::vector<std::string>& calls, std::string_view prefix)
{
    std::vector<std::string> out;
    for (const auto& call : calls) {
        if (call.rfind(prefix, 0) == 0) {
            out.push_back(call);
        }
    }
    return out;
}

TEST(RequestObjectClientCalls, TimeOutsPerPhase)
{
    struct Case
    {
        const char* name;
        int seconds;
        std::vector<std::string> expected;
    } cases[] = {
        {"0 gives 15 s", 0, {"SetTimeouts 15000 15000 15000 15000"}},
        {"-7 gives 15 s", -7, {"SetTimeouts 15000 15000 15000 15000"}},
        {"1 gives 1 s", 1, {"SetTimeouts 1000 1000 1000 1000"}},
        {"30 gives 30 s", 30, {"SetTimeouts 30000 30000 30000 30000"}},
        {"-1 keeps the object's own", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = std::make_shared<RecordingObject>();
        HttpRequestObjectClient("http://h/", {.timeoutSeconds = c.seconds, .requestObject = object});
        EXPECT_EQ(Matching(object->calls, "SetTimeouts"), c.expected);
    }
    auto object = std::make_shared<RecordingObject>();
    HttpRequestObjectClient("http://h/", {.requestObject = object});
    EXPECT_EQ(object->calls.front(), "SetTimeouts 15000 15000 15000 15000");
}

TEST(RequestObjectClientCalls, ProxyAndCredentials)
{
    struct Case
    {
        const char* name;
        Text proxy;
        Text user;
        std::optional<int> target;
        std::vector<std::string> expected;
    } cases[] = {
        {"proxy with user, target omitted",
         "p:3128",
         "u",
         std::nullopt,
         {"SetProxy 2 p:3128", "SetCredentials u pw 1"}},
        {"proxy with user for the server", "p:3128", "u", 0, {"SetProxy 2 p:3128", "SetCredentials u pw 0"}},
        {"proxy without user", "p:3128", "", std::nullopt, {"SetProxy 2 p:3128"}},
        {"user without proxy", "", "u", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = std::make_shared<RecordingObject>();
        HttpRequestObjectClient("http://h/", 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false, {}, c.proxy, 0,
                                c.user, "pw", c.target, object);
        auto calls = Matching(object->calls, "SetProxy");
        const auto credentials = Matching(object->calls, "SetCredentials");
        calls.insert(calls.end(), credentials.begin(), credentials.end());
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(RequestObjectClientCalls, StepsInOrderWithUnicodeTextsAndConvertedAnswers)
{
    auto object = std::make_shared<RecordingObject>();
    object->responseHeaders = "SET-COOKIE: n=" + std::string("值") + "\r\nX: y\r\n";
    const Text url = "http://h/" + text::Utf8ToGbk("中");
    Text cookies = "c=3";
    Text headers = "X-A: 1";
    Text received;
    Text receivedHeaders;
    int status = 0;
    const Bytes body =
        HttpRequestObjectClient(url, 1, text::Utf8ToGbk("正文"), &cookies, &received, &headers, &receivedHeaders,
                                &status, true, {}, {}, 0, {}, {}, std::nullopt, object);
    const std::string utf8Url = "http://h/中";
    EXPECT_EQ(object->calls,
              (std::vector<std::string>{
                  "SetTimeouts 15000 15000 15000 15000", "Open POST " + utf8Url + " sync", "SetOption 6 0",
                  "SetRequestHeader Cookie: c=3", "SetRequestHeader X-A: 1", "SetRequestHeader Accept: */*",
                  "SetRequestHeader Referer: " + utf8Url, "SetRequestHeader Accept-Language: zh-cn",
                  std::string("SetRequestHeader User-Agent: ") + kAgent,
                  "SetRequestHeader Content-Type: application/x-www-form-urlencoded", "Send text 正文"}));
    EXPECT_EQ(body, B("canned"));
    EXPECT_EQ(status, 203);
    EXPECT_EQ(receivedHeaders, "Set-Cookie: n=" + text::Utf8ToGbk("值") + "\r\nX: y\r\n");
    EXPECT_EQ(received, "n=" + text::Utf8ToGbk("值"));
    EXPECT_EQ(cookies, "n=" + text::Utf8ToGbk("值") + "; c=3");
}

TEST(RequestObjectClientCalls, BodyBytesGoAsBytes)
{
    auto object = std::make_shared<RecordingObject>();
    HttpRequestObjectClient("http://h/", {.body = "text", .bodyBytes = B("raw"), .requestObject = object});
    EXPECT_EQ(object->calls.back(), "Send bytes raw");
}

} // namespace
