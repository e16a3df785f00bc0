#include "app/browser_address.h"

#include "support/qt_app/qt_application.h"
#include "support/qt_app/url_recorder.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

struct Case
{
    const char* name;
    const char* address;
    bool browsable;
};

const Case kCases[] = {
    {"https with a host", "https://chat.example/invite?code=1", true},
    {"http with a host and port", "http://127.0.0.1:9/invite", true},
    {"scheme in capitals", "HTTPS://chat.example/", true},
    {"host only", "http://chat.example", true},
    {"https with a path but no host", "https:/etc/passwd", false},
    {"http with an empty host", "http:///etc/passwd", false},
    {"http with user but no host", "http://user@/etc/passwd", false},
    {"scheme and nothing else", "https:", false},
    {"local file", "file:///etc/passwd", false},
    {"local file with a host", "file://server/share", false},
    {"script", "javascript:alert(1)", false},
    {"other web scheme", "ftp://files.example/", false},
    {"relative path", "/etc/passwd", false},
    {"host without a scheme", "//chat.example/invite", false},
    {"empty", "", false},
    {"invalid", "http://exa mple.com/", false},
    {"familiar name before the real host", "https://pan.example.com@127.0.0.1/phish", false},
    {"user and password", "http://user:secret@pan.example.com/", false},
    {"user name only", "https://user@pan.example.com/s/1", false},
    {"empty password", "http://user:@pan.example.com/", false},
    {"at sign in the path", "https://pan.example.com/s/a@b", true},
    {"at sign in the query", "https://pan.example.com/s?owner=a@b", true},
    {"at sign in the fragment", "https://pan.example.com/s#a@b", true},
};

TEST(BrowserAddress, AnEmptyUserInformationIsRefusedToo)
{
    EXPECT_TRUE(app::BrowsableAddress(QStringLiteral("http://@pan.example.com/")).isEmpty());
    EXPECT_TRUE(app::BrowsableAddress(QStringLiteral("https://:@pan.example.com/")).isEmpty());
    EXPECT_FALSE(app::BrowsableAddress(QStringLiteral("https://pan.example.com/a@b")).isEmpty());
}

TEST(BrowserAddress, OnlyHttpAndHttpsWithAHostAreBrowsable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::IsBrowsableAddress(QUrl(QString::fromUtf8(c.address))), c.browsable) << c.address;
    }
}

TEST(BrowserAddress, OpenInBrowserHandsOnlyBrowsableAddressesToTheSystem)
{
    apptest::EnsureApplication();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        apptest::UrlRecorder browser({"http", "https", "file", "javascript", "ftp"});
        const QUrl address(QString::fromUtf8(c.address));
        EXPECT_EQ(app::OpenInBrowser(address), c.browsable);
        ASSERT_EQ(browser.opened.size(), c.browsable ? 1 : 0);
        if (c.browsable) {
            EXPECT_EQ(browser.opened.front(), address);
        }
    }
}

} // namespace
