#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/http_server/http_server.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/failure_report.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

namespace {

using namespace webtest;

// The two routines that send a Referer and take a cookie text, by name.
struct Routine
{
    const char* name;
    std::function<Bytes(const std::string& url, Text* cookies)> call;
};

const std::vector<Routine>& CookieRoutines()
{
    static const std::vector<Routine> routines = {
        {"request object",
         [](const std::string& url, Text* cookies) {
             return web::HttpRequestObjectClient(url, {.cookies = cookies, .timeoutSeconds = 5});
         }},
        {"socket client",
         [](const std::string& url, Text* cookies) { return web::HttpSocketClient(url, {.cookies = cookies}); }},
    };
    return routines;
}

class RedirectionHops : public ::testing::Test
{
protected:
    HttpServer first;
    HttpServer other{HttpServerOptions{.address = "127.0.0.2"}};
};

TEST_F(RedirectionHops, SendAReferrerWithoutUserInformationOrFragmentAndOnlyTheOriginElsewhere)
{
    first.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target.rfind("/redir", 0) == 0)
            reply = Reply::Redirect(other.Url("/landing"));
        else if (request.target.rfind("/same", 0) == 0)
            reply = Reply::Redirect("/next");
    });
    const std::string query = "?dev_id=secret-device&q=%E6%B1%9F";
    const std::string port = std::to_string(first.Port());
    struct Case
    {
        const char* routine;
        std::string url;
    } cases[] = {
        // The socket client takes no user information at all (the request would fail).
        {"request object", "http://user:s3cret@127.0.0.1:" + port + "/redir" + query + "#part"},
        {"socket client", "http://127.0.0.1:" + port + "/redir" + query + "#part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        const auto before = first.Requests().size();
        const auto otherBefore = other.Requests().size();
        const Routine& routine = c.routine == std::string("request object") ? CookieRoutines()[0] : CookieRoutines()[1];
        Text cookies;
        EXPECT_EQ(routine.call(c.url, &cookies), text::ToBytes("ok"));
        ASSERT_EQ(first.Requests().size(), before + 1);
        ASSERT_EQ(other.Requests().size(), otherBefore + 1);
        EXPECT_EQ(first.Requests().back().Header("Referer"), first.Url("/redir" + query));
        EXPECT_EQ(other.Requests().back().Header("Referer"), first.BaseUrl() + "/");

        // Within one origin the whole address goes on, without what it must never hold.
        const std::string same = std::string(c.url).replace(c.url.find("/redir"), 6, "/same");
        EXPECT_EQ(routine.call(same, &cookies), text::ToBytes("ok"));
        EXPECT_EQ(first.Requests().back().target, "/next");
        EXPECT_EQ(first.Requests().back().Header("Referer"), first.Url("/same" + query));
    }
}

TEST_F(RedirectionHops, FromHttpsToHttpAreRefusedWithTheReasonLogged)
{
    HttpServer secure{HttpServerOptions{.scheme = ServerScheme::Https, .trusted = true}};
    secure.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/down")
            reply = Reply::Redirect(first.Url("/plain"), 302, "moved");
    });
    std::vector<web::FailureReport> reports;
    const web::FailureSinkInstallation sink([&](const web::FailureReport& report) { reports.push_back(report); });

    // The trusted server answers itself: only the way down is refused.
    ASSERT_EQ(web::PageFetch(secure.Url("/up")), text::ToBytes("ok"));
    struct Case
    {
        const char* name;
        std::function<web::RequestResult()> call;
    } cases[] = {
        {"request object", [&] { return web::HttpRequestObjectExchange(secure.Url("/down"), {}); }},
        {"socket client",
         [&] {
             web::CurlInternetApi api;
             return web::HttpSocketExchange(api, secure.Url("/down"), {});
         }},
        {"page fetch", [&] { return web::FetchPage(secure.Url("/down"), {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const web::RequestResult result = c.call();
        EXPECT_TRUE(result.body.empty());
        EXPECT_EQ(result.failure, web::FailureReason::RedirectRefused);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].reason, web::FailureReason::RedirectRefused);
        EXPECT_EQ(web::ReasonText(reports[0]), "redirect refused");
    }
    EXPECT_TRUE(first.Requests().empty());
}

TEST_F(RedirectionHops, CarryCookiesSetOnTheWayToTheirHostAndIntoTheCallersText)
{
    first.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target == "/login") {
            reply = Reply::Redirect("/home");
            reply.headers.emplace_back("Set-Cookie", "sid=abc; path=/");
            reply.headers.emplace_back("Set-Cookie", "step=1");
        } else if (request.target == "/away") {
            reply = Reply::Redirect(other.Url("/elsewhere"));
            reply.headers.emplace_back("Set-Cookie", "sid=abc");
        } else {
            reply.headers.emplace_back("Set-Cookie", "step=2");
        }
    });
    for (const Routine& routine : CookieRoutines()) {
        SCOPED_TRACE(routine.name);
        Text cookies = "sid=old; c=3";
        EXPECT_EQ(routine.call(first.Url("/login"), &cookies), text::ToBytes("ok"));
        const RecordedRequest home = first.Requests().back();
        EXPECT_EQ(home.target, "/home");
        // What the hop set replaces the caller's item of that name.
        EXPECT_EQ(home.Header("Cookie"), "sid=abc; step=1; c=3");
        // The last answer's cookie wins over the one of the same name set on the way.
        EXPECT_EQ(cookies, "sid=abc; step=2; c=3");

        // Another host gets neither the hop's cookies nor the caller's.
        Text mine = "c=3";
        routine.call(first.Url("/away"), &mine);
        EXPECT_FALSE(other.Requests().back().HasHeader("Cookie"));
        EXPECT_EQ(mine, "sid=abc; c=3");
    }
    // Nor the caller's credentials, in a header line or as the request's user information.
    Text headers = "Authorization: Basic c2VjcmV0";
    web::HttpRequestObjectClient(first.Url("/away"), {.headers = &headers});
    EXPECT_EQ(first.Requests().back().Header("Authorization"), "Basic c2VjcmV0");
    const std::string withUser = "http://user:s3cret@127.0.0.1:" + std::to_string(first.Port()) + "/away";
    web::HttpRequestObjectClient(withUser);
    EXPECT_FALSE(first.Requests().back().Header("Authorization").empty());
    for (const RecordedRequest& request : other.Requests())
        EXPECT_FALSE(request.HasHeader("Authorization"));
}

TEST_F(RedirectionHops, ChangeTheMethodAsBrowsersDoAndEndWithoutALocation)
{
    first.SetHandler([](const RecordedRequest& request, Reply& reply) {
        if (request.target.rfind("/to", 0) == 0)
            return;
        if (request.target == "/nowhere") {
            reply.status = 302;
            reply.body = "no location";
            return;
        }
        reply = Reply::Redirect("/to" + request.target, std::stoi(request.target.substr(2)));
    });
    struct Case
    {
        const char* name;
        int method;
        std::string target;
        std::string method2;
        std::string body2;
    } cases[] = {
        {"303 after POST", 1, "/r303", "GET", ""},     {"302 after POST", 1, "/r302", "GET", ""},
        {"307 after POST", 1, "/r307", "POST", "a=1"}, {"308 after POST", 1, "/r308", "POST", "a=1"},
        {"301 after GET", 0, "/r301", "GET", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::HttpRequestObjectClient(first.Url(c.target), {.method = c.method, .body = "a=1"}),
                  text::ToBytes("ok"));
        const RecordedRequest last = first.Requests().back();
        EXPECT_EQ(last.target, "/to" + c.target);
        EXPECT_EQ(last.method, c.method2);
        EXPECT_EQ(last.body, c.body2);
    }
    int status = 0;
    EXPECT_EQ(web::HttpRequestObjectClient(first.Url("/nowhere"), {.status = &status}), text::ToBytes("no location"));
    EXPECT_EQ(status, 302);
}

} // namespace
