#include "web/referrer_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using web::detail::CleanReferrer;
using web::detail::OriginOf;
using web::detail::ReferrerAfterRedirect;

TEST(ReferrerPolicy, KeepsNoUserInformationOrFragment)
{
    EXPECT_EQ(CleanReferrer("http://user:s3cret@h:8080/p?q=1#frag"), "http://h:8080/p?q=1");
    EXPECT_EQ(CleanReferrer("https://h/p?a=@b"), "https://h/p?a=@b"); // an at sign in the query is no user
    EXPECT_EQ(CleanReferrer("HTTP://u@h"), "HTTP://h");
    EXPECT_EQ(CleanReferrer("not an address#x"), "not an address#x");
}

TEST(ReferrerPolicy, ComparesOriginsWithTheirDefaultPorts)
{
    EXPECT_EQ(OriginOf("HTTP://Host/p"), "http://host:80");
    EXPECT_EQ(OriginOf("https://u:p@host:443/p"), "https://host:443");
    EXPECT_EQ(OriginOf("http://[::1]:81/x"), "http://[::1]:81");
    EXPECT_EQ(OriginOf("ftp://host/"), "");
}

TEST(ReferrerPolicy, AfterARedirectionFollowsABrowsersDefault)
{
    struct Case
    {
        const char* name;
        std::string referrer;
        std::string target;
        std::optional<std::string> sent;
    } cases[] = {
        {"same origin", "http://u:p@a:80/x?k=v#f", "http://a/y", "http://a:80/x?k=v"},
        {"another host", "http://a:8080/x?dev_id=1", "http://b/y", "http://a:8080/"},
        {"another port", "http://a/x?q", "http://a:81/y", "http://a/"},
        {"another scheme, upwards", "http://a/x?q", "https://a/y", "http://a/"},
        {"https to http", "https://a/x?q", "http://a/y", std::nullopt},
        {"https to https elsewhere", "https://u@a/x?q", "https://b/y", "https://a/"},
        {"no address", "whatever", "http://a/", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReferrerAfterRedirect(c.referrer, c.target), c.sent);
    }
}

} // namespace
