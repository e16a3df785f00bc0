#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/http_server/http_server.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"

namespace {

using namespace webtest;

// No header the server saw was made from a line break of the caller's texts (what stood after
// one may stay inside a value, harmless there).
void ExpectNoInjectedLine(const RecordedRequest& request)
{
    for (const auto& [name, value] : request.headers) {
        SCOPED_TRACE(name);
        EXPECT_NE(name, "X-Injected");
        EXPECT_EQ(value.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << value;
    }
}

TEST(HeaderValues, NeverCarryALineBreakOrNulWhateverTheCallerGives)
{
    HttpServer server;
    const std::string injected = "dev\r\nX-Injected: dev";
    struct Case
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"request object, address with CR LF",
         [&] { web::HttpRequestObjectClient(server.Url("/nav?dev_id=" + injected + "&q=1")); }},
        {"socket client, address with CR LF", [&] { web::HttpSocketClient(server.Url("/count?dev_id=" + injected)); }},
        {"socket client, a lone LF inside a line",
         [&] {
             Text headers = "X-A: 1\nX-Injected: 2";
             web::HttpSocketClient(server.Url("/lf"), {.headers = &headers});
         }},
        {"socket client, agent with a lone LF",
         [&] {
             Text headers = "User-Agent: x\nX-Injected: 3";
             web::HttpSocketClient(server.Url("/agent"), {.headers = &headers});
         }},
        {"socket client, cookie text with CR LF",
         [&] {
             Text cookies = "a=1\r\nX-Injected: 4";
             web::HttpSocketClient(server.Url("/cookie"), {.cookies = &cookies});
         }},
        {"request object, NUL in a value",
         [&] {
             Text headers = std::string("X-A: 1\0X-Injected: 5", 20);
             web::HttpRequestObjectClient(server.Url("/nul"), {.headers = &headers});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = server.Requests().size();
        c.call();
        ASSERT_EQ(server.Requests().size(), before + 1);
        ExpectNoInjectedLine(server.Requests().back());
    }
    // The address's line break travels escaped, in the request line and in the Referer alike.
    const RecordedRequest first = server.Requests().front();
    EXPECT_EQ(first.target, "/nav?dev_id=dev%0D%0AX-Injected:%20dev&q=1");
    EXPECT_EQ(first.Header("Referer"), server.Url("/nav?dev_id=dev%0D%0AX-Injected: dev&q=1"));
}

} // namespace
