#include <gtest/gtest.h>

#include <string>

#include "support/http_server/http_server.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

namespace {

using namespace webtest;

TEST(ConnectionReuse, ASearchItsPageAndItsPictureShareOneConnection)
{
    for (const auto scheme : {ServerScheme::Http, ServerScheme::Https}) {
        SCOPED_TRACE(scheme == ServerScheme::Http ? "http" : "https");
        HttpServer server{HttpServerOptions{.scheme = scheme, .trusted = true, .keepAlive = true}};
        EXPECT_EQ(web::HttpRequestObjectClient(server.Url("//nav/search/list?q=1")), B("ok"));
        EXPECT_EQ(web::PageFetch(server.Url("/detail/1.html")), B("ok"));
        EXPECT_EQ(web::PageFetch(server.Url("/pictures/1.png")), B("ok"));
        EXPECT_EQ(web::HttpRequestObjectClient(server.Url("//nav/search/list?q=2")), B("ok"));
        EXPECT_EQ(server.Requests().size(), 4u);
        EXPECT_EQ(server.Connections(), 1u);
    }
}

TEST(ConnectionReuse, CarriesNothingElseFromOneCallToTheNext)
{
    HttpServer server{HttpServerOptions{.keepAlive = true}};
    server.SetHandler([](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/first")
            reply.headers.emplace_back("Set-Cookie", "sid=1");
    });
    Text firstHeaders = "X-First: 1";
    web::HttpRequestObjectClient(server.Url("/first"), {.headers = &firstHeaders, .proxyUser = "u"});
    web::HttpSocketClient(server.Url("/first"), {.headers = &firstHeaders});
    web::HttpRequestObjectClient(server.Url("/second"));
    web::HttpSocketClient(server.Url("/second"), {.cookies = nullptr});
    const auto second = server.RequestsTo("/second");
    ASSERT_EQ(second.size(), 2u);
    for (const RecordedRequest& request : second) {
        EXPECT_FALSE(request.HasHeader("X-First"));
        EXPECT_FALSE(request.HasHeader("Authorization"));
    }
    // The request object keeps no cookie store of its own.
    EXPECT_FALSE(second[0].HasHeader("Cookie"));
    EXPECT_EQ(server.Connections(), 1u);
}

} // namespace
