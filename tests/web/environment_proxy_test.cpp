#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/connect_proxy/connect_proxy.h"
#include "support/http_server/http_server.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

namespace {

using support::ConnectProxy;
using support::HttpServer;
using support::HttpServerOptions;
using text::Text;

constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Every proxy variable unset around each test, whatever the machine has.
class EnvironmentProxy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kProxyVariables) {
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const char* name : kProxyVariables)
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }

    HttpServer server;
    ConnectProxy proxy;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(EnvironmentProxy, IsFollowedByTheRequestObjectInEitherCase)
{
    const char* variables[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* variable : variables) {
        SCOPED_TRACE(variable);
        setenv(variable, ("http://" + proxy.Address()).c_str(), 1);
        const auto before = proxy.Heads().size();
        EXPECT_EQ(web::HttpRequestObjectClient(server.Url("/search?q=1")), text::ToBytes("proxied"));
        ASSERT_EQ(proxy.Heads().size(), before + 1);
        EXPECT_EQ(proxy.Heads().back().rfind("GET " + server.Url("/search?q=1") + " HTTP/1.1\r\n", 0), 0u)
            << proxy.Heads().back();
        unsetenv(variable);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(EnvironmentProxy, CarriesHttpsThroughATunnel)
{
    HttpServer secure{HttpServerOptions{.scheme = support::ServerScheme::Https, .trusted = true}};
    setenv("https_proxy", proxy.Address().c_str(), 1);
    setenv("http_proxy", "127.0.0.1:1", 1); // the wrong scheme's proxy plays no part
    EXPECT_EQ(web::HttpRequestObjectClient(secure.Url("/secure")), text::ToBytes("ok"));
    ASSERT_EQ(proxy.Heads().size(), 1u);
    EXPECT_EQ(proxy.Heads()[0].rfind("CONNECT 127.0.0.1:" + std::to_string(secure.Port()) + " ", 0), 0u);
    ASSERT_EQ(secure.Requests().size(), 1u);
    EXPECT_EQ(secure.Requests()[0].target, "/secure");
}

TEST_F(EnvironmentProxy, LeavesOutTheHostsOfNoProxy)
{
    for (const char* variable : {"no_proxy", "NO_PROXY"}) {
        SCOPED_TRACE(variable);
        setenv("all_proxy", proxy.Address().c_str(), 1);
        setenv(variable, "example.invalid,127.0.0.1", 1);
        EXPECT_EQ(web::HttpRequestObjectClient(server.Url("/direct")), text::ToBytes("ok"));
        unsetenv(variable);
    }
    EXPECT_TRUE(proxy.Heads().empty());
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(EnvironmentProxy, IsIgnoredByThePageFetchAndTheSocketClientAndLosesToAGivenProxy)
{
    setenv("http_proxy", "127.0.0.1:1", 1);
    setenv("all_proxy", "127.0.0.1:1", 1);
    EXPECT_EQ(web::PageFetch(server.Url("/page")), text::ToBytes("ok"));
    EXPECT_EQ(web::HttpSocketClient(server.Url("/count")), text::ToBytes("ok"));
    EXPECT_EQ(server.Requests().size(), 2u);

    EXPECT_EQ(web::HttpRequestObjectClient(server.Url("/given"), {.proxy = proxy.Address()}), text::ToBytes("proxied"));
    EXPECT_EQ(proxy.Heads().size(), 1u);
}

} // namespace
