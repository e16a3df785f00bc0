#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/http_server/http_server.h"
#include "support/web_helpers/web_test_helpers.h"
#include "text/codepage.h"
#include "web/failure_report.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/idna.h"
#include "web/page_fetch.h"

namespace {

using namespace webtest;

// The routines take GBK text; the test writes the addresses in UTF-8.
Text Gbk(const std::string& utf8)
{
    return text::Utf8ToGbk(utf8);
}

TEST(HostNames, InOtherScriptsGoOutInTheirAsciiFormInEveryRoutine)
{
    HttpServer server;
    // curl answers every name under "localhost" with the loopback address itself.
    const std::string port = std::to_string(server.Port());
    const std::string ascii = "xn--fsqu00a.localhost:" + port;
    struct Case
    {
        const char* name;
        std::function<Bytes()> call;
    } cases[] = {
        {"request object", [&] { return web::HttpRequestObjectClient(Gbk("http://例子.localhost:" + port + "/a")); }},
        {"socket client", [&] { return web::HttpSocketClient(Gbk("http://例子.localhost:" + port + "/b")); }},
        {"page fetch", [&] { return web::PageFetch(Gbk("http://例子.localhost:" + port + "/c")); }},
        {"upper case, percent-escaped",
         [&] { return web::PageFetch("http://%E4%BE%8B%E5%AD%90.LOCALHOST:" + port + "/d"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = server.Requests().size();
        EXPECT_EQ(c.call(), B("ok"));
        ASSERT_EQ(server.Requests().size(), before + 1);
        const std::string host = server.Requests().back().Header("Host");
        EXPECT_TRUE(host == ascii || host == "xn--fsqu00a.LOCALHOST:" + port) << host;
    }
}

TEST(HostNames, AreCheckedAgainstTheCertificateInTheirAsciiForm)
{
    HttpServer secure{HttpServerOptions{.scheme = ServerScheme::Https, .trusted = true}};
    const std::string address = "https://例子.localhost:" + std::to_string(secure.Port()) + "/tls";
    EXPECT_EQ(web::HttpRequestObjectClient(Gbk(address)), B("ok"));
    EXPECT_EQ(web::PageFetch(Gbk(address)), B("ok"));
    ASSERT_EQ(secure.Requests().size(), 2u);
    EXPECT_EQ(secure.Requests()[1].Header("Host"), "xn--fsqu00a.localhost:" + std::to_string(secure.Port()));
}

TEST(HostNames, ConvertAsTheCurlToolDoesOrNotAtAll)
{
    struct Case
    {
        const char* name;
        std::string host;
        std::optional<std::string> ascii;
    } cases[] = {
        {"ASCII stays", "example.com", "example.com"},
        {"Chinese", "例子.测试", "xn--fsqu00a.xn--0zwm56d"},
        {"German sharp s, not transitional", "faß.de", "xn--fa-hia.de"},
        {"IP literal stays", "[::1]", "[::1]"},
        {"escaped slash is no host", "a%2Fb.com", std::nullopt},
        {"escaped at sign is no host", "u%40例子.com", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::AsciiHostName(c.host), c.ascii);
    }
    EXPECT_EQ(web::WithAsciiHost("https://u:p@例子.测试:8443/路径?q=中#f"),
              "https://u:p@xn--fsqu00a.xn--0zwm56d:8443/路径?q=中#f");
    EXPECT_EQ(web::WithAsciiHost("例子.测试:81"), "xn--fsqu00a.xn--0zwm56d:81");
}

TEST(SocketClientHostText, ThatNamesNoHostFailsWithoutConnecting)
{
    HttpServer server;
    const std::string port = std::to_string(server.Port());
    std::vector<web::FailureReport> reports;
    const web::FailureSinkInstallation sink([&](const web::FailureReport& report) { reports.push_back(report); });
    struct Case
    {
        const char* name;
        std::string url;
    } cases[] = {
        // Read the old way, each of these reached 127.0.0.1 on the server's port.
        {"user information", "http://127.0.0.1:" + port + "@example.invalid/count1/count.asp"},
        {"user and password", "http://user:pw@127.0.0.1:" + port + "/count1/count.asp"},
        {"junk after the port", "http://127.0.0.1:" + port + "x/count1/count.asp"},
        {"no digits after the colon", "http://127.0.0.1:/count1/count.asp"},
        {"port out of range", "http://127.0.0.1:65536/count1/count.asp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        web::CurlInternetApi api;
        const web::RequestResult result = web::HttpSocketExchange(api, c.url, {});
        EXPECT_TRUE(result.body.empty());
        EXPECT_EQ(result.failure, web::FailureReason::BadAddress);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].address.find("example.invalid"), std::string::npos);
        EXPECT_EQ(reports[0].address.find("user"), std::string::npos);
    }
    EXPECT_EQ(server.Connections(), 0u);
}

TEST(SocketClientHostText, AnIpv6LiteralWorksLikeAnyHost)
{
    std::unique_ptr<HttpServer> server;
    try {
        server = std::make_unique<HttpServer>(HttpServerOptions{.address = "::1"});
    } catch (const std::exception&) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    EXPECT_EQ(web::HttpSocketClient(server->Url("/count1/count.asp?id=71140&sx=2&ys=43")), B("ok"));
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].target, "/count1/count.asp?id=71140&sx=2&ys=43");
}

} // namespace
