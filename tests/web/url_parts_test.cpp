#include "web/url_parts.h"

#include <climits>

#include <gtest/gtest.h>

using namespace web;

namespace {

struct UrlCase
{
    const char* name;
    Text url;
    Text host;
    Text hostWithPort;
    int port;
    Text path;
};

TEST(UrlParts, Cases)
{
    const UrlCase cases[] = {
        {"port and capitals in the path", "http://HOST:8080/A/b?c=1", "host", "host:8080", 8080, "/A/b?c=1"},
        {"https without path", "https://host", "host", "host", 443, "/"},
        {"no scheme", "host/x", "host", "host", 80, "/x"},
        {"HTTPS in capitals", "HTTPS://Host/P", "host", "host", 443, "/P"},
        {"user information is not supported", "http://user:pw@host/x", "user", "user:pw@host", 0, "/x"},
        {"fragment kept", "http://h.cn/a#Frag", "h.cn", "h.cn", 80, "/a#Frag"},
        {"query right after the host is no path", "http://h.cn?q=1", "h.cn?q=1", "h.cn?q=1", 80, "/"},
        {"trailing slash only", "http://h.cn/", "h.cn", "h.cn", 80, "/"},
        {"explicit port on https", "https://h:8443", "h", "h:8443", 8443, "/"},
        {"port without digits", "http://h:/x", "h", "h:", 0, "/x"},
        {"port digits then letters", "http://h:81ab/", "h", "h:81ab", 81, "/"},
        {"empty address", "", "", "", 80, "/"},
        {"scheme later in the text counts", "xhttp://h/p", "h", "h", 80, "/p"},
        {"https without slashes is no https scheme", "https:h/p", "https", "https:h", 0, "/p"},
        {"host that also occurs in the scheme", "http://t/x", "t", "t", 80, "/x"},
        {"host equal to the scheme word", "https://https/x", "https", "https", 443, "/x"},
        {"double-byte host", "http://\xD5\x5C.cn/a", "\xD5\x5C.cn", "\xD5\x5C.cn", 80, "/a"},
        {"a trail byte is not lower-cased",
         "http://\xB0"
         "A.cn/Z",
         "\xB0"
         "A.cn",
         "\xB0"
         "A.cn",
         80, "/Z"},
        {"a huge port does not wrap round", "http://h:4294967376/", "h", "h:4294967376", INT_MAX, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlPath(c.url), c.path);
    }
}

} // namespace
