#include <cstdlib>

#include <gtest/gtest.h>

#include "search/settings.h"
#include "support/http_server/http_server.h"
#include "text/codepage.h"
#include "web/http_request_object_client.h"

namespace {

using search::Settings;

bool IsLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

TEST(Settings, DefaultsPointAtTheDemoService)
{
    const Settings settings;
    EXPECT_EQ(settings.serviceBase, "http://127.0.0.1:18080");
    EXPECT_EQ(settings.counterHost, "127.0.0.1:18080");
    EXPECT_EQ(settings.inviteUrl, "http://127.0.0.1:18080/invite");
    ASSERT_EQ(settings.deviceId.size(), 50u);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_TRUE(IsLowerHex(settings.deviceId[i])) << i;
    for (std::size_t i = 32; i < 50; ++i)
        EXPECT_TRUE(settings.deviceId[i] >= '0' && settings.deviceId[i] <= '9') << i;
}

class SettingsEnvironment : public testing::Test
{
protected:
    static constexpr const char* kVariables[] = {"QUVARIN_SERVICE_BASE", "QUVARIN_DEVICE_ID", "QUVARIN_COUNTER_HOST",
                                                 "QUVARIN_INVITE_URL"};
    void SetUp() override
    {
        for (const char* name : kVariables)
            unsetenv(name);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(SettingsEnvironment, EachVariableOverridesItsSetting)
{
    setenv("QUVARIN_SERVICE_BASE", "http://search.test", 1);
    setenv("QUVARIN_DEVICE_ID", "0123456789abcdef0123456789abcdef012345678901234567", 1);
    setenv("QUVARIN_COUNTER_HOST", "counter.test:8081", 1);
    setenv("QUVARIN_INVITE_URL", "https://invite.test/join", 1);
    const Settings settings = Settings::FromEnvironment();
    EXPECT_EQ(settings.serviceBase, "http://search.test");
    EXPECT_EQ(settings.deviceId, "0123456789abcdef0123456789abcdef012345678901234567");
    EXPECT_EQ(settings.counterHost, "counter.test:8081");
    EXPECT_EQ(settings.inviteUrl, "https://invite.test/join");
}

TEST_F(SettingsEnvironment, NonAsciiValuesAreReadAsUtf8)
{
    support::HttpServer server;
    setenv("QUVARIN_SERVICE_BASE", server.Url("/前缀").c_str(), 1);
    setenv("QUVARIN_INVITE_URL", server.Url("/邀请?群=1 2").c_str(), 1);
    const Settings settings = Settings::FromEnvironment();
    EXPECT_EQ(text::GbkToUtf8(settings.inviteUrl), server.Url("/邀请?群=1 2"));
    web::HttpRequestObjectClient(search::SearchListUrl(settings) + "x");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/%E5%89%8D%E7%BC%80//nav/search/list?version_code=18&dev_id=" +
                                               std::string(search::kDefaultDeviceId) + "&api_version=1&q=x");
}

TEST_F(SettingsEnvironment, UnsetOrEmptyVariablesKeepTheDefaults)
{
    setenv("QUVARIN_SERVICE_BASE", "", 1);
    const Settings settings = Settings::FromEnvironment();
    const Settings defaults;
    EXPECT_EQ(settings.serviceBase, defaults.serviceBase);
    EXPECT_EQ(settings.deviceId, defaults.deviceId);
    EXPECT_EQ(settings.counterHost, defaults.counterHost);
    EXPECT_EQ(settings.inviteUrl, defaults.inviteUrl);
}

TEST(Addresses, AreBuiltFromTheSettingsWithTheDoubleSlashAndFixedQueryOrder)
{
    Settings settings;
    settings.serviceBase = "http://search.test";
    settings.deviceId = "d";
    settings.counterHost = "counter.test";
    EXPECT_EQ(search::SearchListUrl(settings),
              "http://search.test//nav/search/list?version_code=18&dev_id=d&api_version=1&q=");
    EXPECT_EQ(search::HomeConfigUrl(settings),
              "http://search.test//nav/sys/indexconfig?version_code=18&dev_id=d&api_version=1");
    EXPECT_EQ(search::CounterPageUrl(settings), "http://counter.test/count1/count.asp?id=71140&sx=2&ys=43");
}

TEST(EncodeQueryValue, KeepsEveryCharacterInsideOneValue)
{
    struct Case
    {
        const char* name;
        std::string keyword; // GBK
        std::string encoded;
    };
    const Case cases[] = {
        {"plain ascii", "abc-XYZ_0.9~", "abc-XYZ_0.9~"},
        {"query delimiters and blank", "a&b#c d", "a%26b%23c%20d"},
        {"plus, percent, equals, slash", "+%=/?", "%2B%25%3D%2F%3F"},
        {"chinese as utf-8", text::Utf8ToGbk("星辰"), "%E6%98%9F%E8%BE%B0"},
        {"start-up content", text::Utf8ToGbk("搜索内容,不支持同音字"),
         "%E6%90%9C%E7%B4%A2%E5%86%85%E5%AE%B9%2C%E4%B8%8D%E6%94%AF%E6%8C%81%E5%90%8C%E9%9F%B3%E5%AD%97"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search::EncodeQueryValue(c.keyword), c.encoded);
    }
}

} // namespace

TEST_F(SettingsEnvironment, TheDeviceIdIsOneQueryValueWhateverItHolds)
{
    support::HttpServer server;
    setenv("QUVARIN_SERVICE_BASE", server.BaseUrl().c_str(), 1);
    setenv("QUVARIN_DEVICE_ID", "dev&q=江湖#x y\r\nX-Injected: 1", 1);
    const Settings settings = Settings::FromEnvironment();
    web::HttpRequestObjectClient(search::SearchListUrl(settings) + "k");
    web::HttpRequestObjectClient(search::HomeConfigUrl(settings));
    ASSERT_EQ(server.Requests().size(), 2u);
    const std::string device = "dev%26q%3D%E6%B1%9F%E6%B9%96%23x%20y%0D%0AX-Injected%3A%201";
    EXPECT_EQ(server.Requests()[0].target, "//nav/search/list?version_code=18&dev_id=" + device + "&api_version=1&q=k");
    EXPECT_EQ(server.Requests()[1].target, "//nav/sys/indexconfig?version_code=18&dev_id=" + device + "&api_version=1");
    for (const auto& request : server.Requests())
        EXPECT_FALSE(request.HasHeader("X-Injected"));
}

TEST_F(SettingsEnvironment, HostNamesInOtherScriptsTakeTheirAsciiForm)
{
    support::HttpServer server;
    const std::string port = std::to_string(server.Port());
    setenv("QUVARIN_SERVICE_BASE", ("http://例子.localhost:" + port).c_str(), 1);
    setenv("QUVARIN_COUNTER_HOST", ("例子.localhost:" + port).c_str(), 1);
    setenv("QUVARIN_INVITE_URL", "https://邀请.例子/加入", 1);
    const Settings settings = Settings::FromEnvironment();
    EXPECT_EQ(settings.serviceBase, "http://xn--fsqu00a.localhost:" + port);
    EXPECT_EQ(settings.counterHost, "xn--fsqu00a.localhost:" + port);
    EXPECT_EQ(text::GbkToUtf8(settings.inviteUrl), "https://xn--df3a72g.xn--fsqu00a/加入");
    web::HttpRequestObjectClient(search::HomeConfigUrl(settings));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Header("Host"), "xn--fsqu00a.localhost:" + port);
}
