#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "search/failure_notices.h"
#include "search/search_client.h"
#include "support/fake_controls/fake_controls.h"
#include "support/http_server/http_server.h"
#include "support/ports/ports.h"
#include "text/codepage.h"

namespace {

using search::ControlId;
using support::FakeControls;
using support::HttpServer;
using support::HttpServerOptions;
using support::RawServer;
using support::RecordedRequest;
using support::Reply;

constexpr std::chrono::seconds kDeadline{15};

// Runs one search, or the start-up work, against `serviceBase` and returns what the list says.
std::string Notice(const std::string& serviceBase, bool startUp)
{
    FakeControls controls;
    search::Settings settings;
    settings.serviceBase = serviceBase;
    settings.counterHost = "127.0.0.1:" + std::to_string(support::ClosedPort());
    text::Text counterPage;
    search::SearchClient client(controls, settings, counterPage);
    if (startUp) {
        client.OnMainWindowCreated();
    } else {
        controls.SetContent(ControlId::编辑框1, "x");
        client.OnSearchClicked();
    }
    EXPECT_TRUE(client.WaitIdle(kDeadline));
    return text::GbkToUtf8(controls.Notice(startUp ? ControlId::超级列表框3 : ControlId::超级列表框1));
}

TEST(FailureNotices, NameTheReasonInTheResultsAndHotKeywordLists)
{
    HttpServer untrusted(HttpServer::Scheme::Https);
    HttpServer plain;
    plain.SetHandler([](const RecordedRequest&, Reply& reply) {
        reply.status = 503;
        reply.body = "<html>maintenance</html>";
    });
    HttpServer secure{HttpServerOptions{.scheme = support::ServerScheme::Https, .trusted = true}};
    secure.SetHandler([&](const RecordedRequest&, Reply& reply) { reply = Reply::Redirect(plain.Url("/")); });
    RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"result\"", RawServer::Then::Close);
    const std::string closed = "http://127.0.0.1:" + std::to_string(support::ClosedPort());
    struct Case
    {
        const char* name;
        std::string serviceBase;
        std::string reason;
    } cases[] = {
        {"certificate not trusted", untrusted.BaseUrl(), "证书无效"},
        {"redirection from https to http", secure.BaseUrl(), "重定向被拒绝"},
        {"cut off", cut.BaseUrl(), "连接中断"},
        {"refused", closed, "无法连接服务器"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Notice(c.serviceBase, false), "搜索失败：" + c.reason);
        EXPECT_EQ(Notice(c.serviceBase, true), "热搜加载失败：" + c.reason);
    }
    // An error answer without hot keywords says which.
    EXPECT_EQ(Notice(plain.BaseUrl(), true), "热搜加载失败：服务器返回错误 503");
}

TEST(FailureNotices, NameEveryReasonInTheWindowsWords)
{
    using web::FailureReason;
    struct Case
    {
        FailureReason reason;
        long status;
        std::string text;
    } cases[] = {
        {FailureReason::TimeOut, 0, "连接超时"},     {FailureReason::Resolve, 0, "找不到服务器"},
        {FailureReason::Certificate, 0, "证书无效"}, {FailureReason::Tls, 0, "安全连接失败"},
        {FailureReason::TooLarge, 0, "回答过大"},    {FailureReason::Redirects, 0, "重定向次数过多"},
        {FailureReason::BadAddress, 0, "地址无效"},  {FailureReason::Status, 404, "服务器返回错误 404"},
        {FailureReason::Cancelled, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::GbkToUtf8(search::FailureReasonText({.status = c.status, .failure = c.reason})), c.text);
    }
    EXPECT_EQ(search::SearchFailureNotice({.status = 200}), "");
}

} // namespace
