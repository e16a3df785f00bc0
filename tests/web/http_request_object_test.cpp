#include "web/http_request_object.h"

#include <gtest/gtest.h>

#include "support/web_helpers/held_answer.h"
#include "support/web_helpers/web_test_helpers.h"

namespace {

using namespace webtest;
using web::HttpRequestObject;

TEST(HttpRequestObject, RejectsHeadersThatCannotBeSent)
{
    HttpRequestObject object;
    EXPECT_FALSE(object.SetRequestHeader("X", "before open"));
    ASSERT_TRUE(object.Open("GET", "http://127.0.0.1/"));
    struct Case
    {
        const char* name;
        std::string header;
        std::string value;
        bool accepted;
    } cases[] = {
        {"plain", "X-A", "1", true},
        {"empty value", "X-B", "", true},
        {"empty name", "", "v", false},
        {"name with a colon", "X:Y", "v", false},
        {"value with a line break", "X-C", "a\r\nInjected: 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(object.SetRequestHeader(c.header, c.value), c.accepted);
    }
}

TEST(HttpRequestObject, OpensOnlyWebAddresses)
{
    HttpRequestObject object;
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "127.0.0.1/x", ""}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(object.Open("GET", url));
        EXPECT_FALSE(object.Send(std::string()));
        EXPECT_TRUE(object.ResponseBody().empty());
        EXPECT_EQ(object.Status(), 0);
    }
    EXPECT_FALSE(object.Open("", "http://127.0.0.1/"));
}

TEST(HttpRequestObject, ResponseHeadersHaveNoStatusLineAndSendsAnEmptyHeaderValue)
{
    HttpServer server;
    server.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.status = 201;
        reply.headers = {{"X-Reply", "yes"}};
        reply.body = "made";
    });
    HttpRequestObject object;
    ASSERT_TRUE(object.Open("PUT", server.Url("/r")));
    EXPECT_TRUE(object.SetRequestHeader("X-Empty", ""));
    EXPECT_TRUE(object.Send(B("payload")));
    EXPECT_EQ(object.Status(), 201);
    EXPECT_EQ(object.ResponseBody(), B("made"));
    const std::string headers = object.GetAllResponseHeaders();
    EXPECT_EQ(headers.find("HTTP/"), std::string::npos);
    EXPECT_NE(headers.find("X-Reply: yes\r\n"), std::string::npos);
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.body, "payload");
    EXPECT_TRUE(request.HasHeader("X-Empty"));
    EXPECT_EQ(request.Header("X-Empty"), "");
}

TEST(HttpRequestObject, ServerCredentialsAnswerAChallenge)
{
    HttpServer server;
    server.SetHandler([](const RecordedRequest& request, Reply& reply) {
        if (request.Header("Authorization") != "Basic dTpwdw==") { // u:pw
            reply.status = 401;
            reply.headers = {{"WWW-Authenticate", "Basic realm=\"r\""}};
            reply.body = "who?";
        } else {
            reply.body = "welcome";
        }
    });
    HttpRequestObject object;
    EXPECT_TRUE(object.SetCredentials("u", "pw", HttpRequestObject::kCredentialsServer));
    EXPECT_FALSE(object.SetCredentials("u", "pw", 7));
    ASSERT_TRUE(object.Open("GET", server.Url("/private")));
    object.Send(std::string());
    EXPECT_EQ(object.Status(), 200);
    EXPECT_EQ(object.ResponseBody(), B("welcome"));
}

TEST(HttpRequestObject, ANamedProxyCarriesTheRequestWithItsCredentials)
{
    HttpServer proxy;
    proxy.SetHandler([](const RecordedRequest& request, Reply& reply) {
        if (request.Header("Proxy-Authorization") != "Basic dTpwdw==") {
            reply.status = 407;
            reply.headers = {{"Proxy-Authenticate", "Basic realm=\"p\""}};
        } else {
            reply.body = "via proxy";
        }
    });
    HttpRequestObject object;
    EXPECT_TRUE(object.SetProxy(HttpRequestObject::kProxySettingNamed, "127.0.0.1:" + std::to_string(proxy.Port())));
    EXPECT_TRUE(object.SetCredentials("u", "pw", HttpRequestObject::kCredentialsProxy));
    ASSERT_TRUE(object.Open("GET", "http://service.invalid/list?q=1"));
    object.Send(std::string());
    EXPECT_EQ(object.ResponseBody(), B("via proxy"));
    ASSERT_FALSE(proxy.Requests().empty());
    EXPECT_EQ(proxy.Requests().back().target, "http://service.invalid/list?q=1");
}

TEST(HttpRequestObject, ShortTimeOutsEndAStalledAnswer)
{
    HeldAnswer stalled("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
    HttpRequestObject object;
    object.SetCancelToken(stalled.Token());
    object.SetTimeouts(1000, 1000, 1000, 1000);
    ASSERT_TRUE(object.Open("GET", stalled.Url("/stall")));
    bool sent = true;
    EXPECT_TRUE(stalled.Returns(std::chrono::seconds(20), [&] { sent = object.Send(std::string()); }));
    // A cut-off answer is no answer: nothing of it reads back.
    EXPECT_FALSE(sent);
    EXPECT_TRUE(object.ResponseBody().empty());
    EXPECT_EQ(object.Status(), 0);
    EXPECT_EQ(object.GetAllResponseHeaders(), "");
}

} // namespace
