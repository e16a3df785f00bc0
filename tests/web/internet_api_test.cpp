#include "web/internet_api.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/http_server/http_server.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/http_socket_client.h"

namespace {

using namespace webtest;
namespace inet = web::inet;

TEST(ProxyForScheme, PicksTheEntryOfTheScheme)
{
    struct Case
    {
        const char* name;
        Text list;
        Text scheme;
        Text proxy;
    } cases[] = {
        {"one proxy for all", "p:3128", "https", "p:3128"},
        {"http entry for http", "http=p:3128", "http", "p:3128"},
        {"http entry not for https", "http=p:3128", "https", ""},
        {"list", "http=a:1 https=b:2", "https", "b:2"},
        {"empty", "", "http", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::ProxyForScheme(c.list, c.scheme), c.proxy);
    }
}

class CurlInternetApiTest : public ::testing::Test
{
protected:
    web::InternetHandle Request(const Text& path, std::uint32_t flags = inet::kFlagNoCookies)
    {
        internet = api.Open("agent/1", inet::kOpenTypeDirect, "", "", 0);
        connection = api.Connect(internet, "127.0.0.1", server.Port(), "", "", inet::kServiceHttp, 0, 0);
        return api.OpenRequest(connection, "GET", path, "HTTP/1.1", "", flags, 0);
    }

    HttpServer server;
    web::CurlInternetApi api;
    web::InternetHandle internet = 0;
    web::InternetHandle connection = 0;
};

TEST_F(CurlInternetApiTest, ReadsTheBodyInPiecesAndTheRawHeaders)
{
    const std::string body(2500, 'z');
    server.SetHandler([&](const RecordedRequest&, Reply& reply) { reply.body = body; });
    const auto request = Request("/pieces");
    ASSERT_NE(request, 0u);
    EXPECT_TRUE(api.SendRequest(request, "X-A: 1\r\nX-B: 2", {}));
    std::vector<std::size_t> sizes;
    std::uint8_t buffer[1024];
    std::size_t read = 0;
    while (api.ReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
        sizes.push_back(read);
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1024, 1024, 452}));

    char block[5000];
    std::size_t length = sizeof block;
    ASSERT_TRUE(api.QueryInfo(request, inet::kQueryRawHeadersCrlf, block, &length));
    const std::string headers(block, length);
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
    EXPECT_EQ(block[length], '\0');

    const auto recorded = server.Requests().at(0);
    EXPECT_EQ(recorded.Header("User-Agent"), "agent/1");
    EXPECT_EQ(recorded.Header("X-A"), "1");
    EXPECT_EQ(recorded.Header("X-B"), "2");
    EXPECT_TRUE(api.CloseHandle(request));
    EXPECT_FALSE(api.CloseHandle(request));
}

TEST_F(CurlInternetApiTest, AHeaderBlockThatDoesNotFitLeavesTheBufferAlone)
{
    const auto request = Request("/h");
    ASSERT_TRUE(api.SendRequest(request, "", {}));
    char block[16];
    std::memset(block, ' ', sizeof block);
    std::size_t length = sizeof block;
    EXPECT_FALSE(api.QueryInfo(request, inet::kQueryRawHeadersCrlf, block, &length));
    EXPECT_EQ(std::string(block, sizeof block), std::string(16, ' '));
    EXPECT_GT(length, sizeof block);
}

TEST_F(CurlInternetApiTest, HandlesOfTheWrongKindAreRefused)
{
    const auto request = Request("/k");
    EXPECT_EQ(api.Connect(request, "h", 80, "", "", inet::kServiceHttp, 0, 0), 0u);
    EXPECT_EQ(api.OpenRequest(internet, "GET", "/", "HTTP/1.1", "", 0, 0), 0u);
    EXPECT_EQ(api.Connect(internet, "h", 80, "", "", 1, 0, 0), 0u);
    std::uint8_t buffer[8];
    std::size_t read = 5;
    EXPECT_FALSE(api.ReadFile(connection, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(api.SendRequest(connection, "", {}));
}

TEST(SocketClientProxy, APlainAddressGoesThroughTheHttpProxy)
{
    HttpServer proxy;
    proxy.SetHandler([](const RecordedRequest&, Reply& reply) { reply.body = "proxied"; });
    const Bytes body =
        web::HttpSocketClient("http://counter.invalid/count1/count.asp?id=1", 0, {}, nullptr, nullptr, nullptr, nullptr,
                              false, nullptr, "127.0.0.1:" + std::to_string(proxy.Port()));
    EXPECT_EQ(body, Bytes({'p', 'r', 'o', 'x', 'i', 'e', 'd'}));
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].target, "http://counter.invalid/count1/count.asp?id=1");
}

} // namespace
