#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/http_server/http_server.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

namespace {

using namespace webtest;
using web::FailureReason;

using Exchange = std::function<web::RequestResult(const std::string& url)>;

struct Routine
{
    const char* name;
    Exchange exchange;
};

const Routine kRoutines[] = {
    {"request object", [](const std::string& url) { return web::HttpRequestObjectExchange(url, {}); }},
    {"socket client",
     [](const std::string& url) {
         web::CurlInternetApi api;
         return web::HttpSocketExchange(api, url, {});
     }},
    {"page fetch", [](const std::string& url) { return web::FetchPage(url, {}); }},
};

TEST(RequestResults, CarryTheReasonOfEachFailureInEveryRoutine)
{
    HttpServer server;
    server.SetHandler([](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/missing") {
            reply.status = 404;
            reply.body = "no such page";
        } else if (request.target == "/endless") {
            reply.mode = Reply::Mode::Endless;
        }
    });
    HttpServer untrusted(HttpServer::Scheme::Https);
    RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part", RawServer::Then::Close);
    RefusingPort refusing;
    struct Case
    {
        const char* name;
        std::string url;
        FailureReason reason;
    } cases[] = {
        {"refused", refusing.Url("/x"), FailureReason::Refused},
        {"certificate not trusted", untrusted.Url("/x"), FailureReason::Certificate},
        {"cut off", cut.Url("/x"), FailureReason::CutOff},
        {"too large", server.Url("/endless"), FailureReason::TooLarge},
        {"bad address", "http://例子%2F.localhost/", FailureReason::BadAddress},
    };
    for (const Routine& routine : kRoutines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(routine.name) + ": " + c.name);
            EXPECT_EQ(routine.exchange(c.url).failure, c.reason);
        }
        SCOPED_TRACE(routine.name);
        const web::RequestResult missing = routine.exchange(server.Url("/missing"));
        EXPECT_EQ(missing.failure, FailureReason::Status);
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.body, B("no such page"));
        const web::RequestResult fine = routine.exchange(server.Url("/fine"));
        EXPECT_EQ(fine.failure, std::nullopt);
        EXPECT_EQ(fine.status, 200);
        EXPECT_EQ(fine.body, B("ok"));
        EXPECT_NE(fine.headers.find("Content-Length: 2\r\n"), std::string::npos) << fine.headers;
    }
}

TEST(RequestResults, NameATimeOut)
{
    RawServer silent("", RawServer::Then::Hold);
    EXPECT_EQ(web::HttpRequestObjectExchange(silent.Url("/slow"), {.timeoutSeconds = 1}).failure,
              FailureReason::TimeOut);
}

TEST(RequestResults, LeaveTheFixedParameterRoutinesResultsAsTheyWere)
{
    HttpServer server;
    server.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.status = 500;
        reply.body = "broken";
        reply.headers.emplace_back("Set-Cookie", "a=1");
    });
    int status = 0;
    text::Text cookies, received;
    EXPECT_EQ(web::HttpRequestObjectClient(server.Url("/x"), 0, {}, &cookies, &received, nullptr, nullptr, &status),
              B("broken"));
    EXPECT_EQ(status, 500);
    EXPECT_EQ(cookies, "a=1");
    EXPECT_EQ(web::HttpSocketClient(server.Url("/x")), B("broken"));
    EXPECT_EQ(web::PageFetch(server.Url("/x")), B("broken"));
}

} // namespace
