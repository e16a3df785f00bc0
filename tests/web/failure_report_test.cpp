#include "web/failure_report.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/web_helpers/held_answer.h"
#include "support/web_helpers/web_test_helpers.h"
#include "web/http_request_object_client.h"
#include "web/http_socket_client.h"
#include "web/page_fetch.h"

namespace {

using namespace webtest;
using web::FailureReason;
using web::FailureReport;

// Collects the reports of the routines while it lives.
class ReportCollector
{
public:
    ReportCollector()
        : installation_([this](const FailureReport& report) {
              std::lock_guard lock(mutex_);
              reports_.push_back(report);
          })
    {
    }
    std::vector<FailureReport> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(reports_, {});
    }

private:
    std::mutex mutex_;
    std::vector<FailureReport> reports_;
    web::FailureSinkInstallation installation_;
};

TEST(FailureReports, NameTheAddressAndTheReason)
{
    RefusingPort refusing;
    HttpServer server;
    HttpServer tls(HttpServer::Scheme::Https);
    RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nsome", RawServer::Then::Close);
    HeldAnswer silent;
    server.SetHandler([&](const RecordedRequest& request, Reply& reply) {
        if (request.target.rfind("/missing", 0) == 0) {
            reply.status = 404;
        } else if (request.target == "/loop") {
            reply = Reply::Redirect(server.Url("/loop"));
        } else if (request.target == "/ftp") {
            reply = Reply::Redirect("ftp://127.0.0.1/f");
        } else {
            reply.mode = Reply::Mode::Endless;
        }
    });
    const std::string port = std::to_string(server.Port());
    web::CancelToken cancelled;
    cancelled.Cancel();
    struct Case
    {
        const char* name;
        std::function<void()> call;
        FailureReason reason;
        std::string address;
        std::string text;
    } cases[] = {
        {"refused", [&] { web::HttpRequestObjectClient(refusing.Url("/x?token=secret")); }, FailureReason::Refused,
         refusing.Url("/x"), "refused"},
        {"time-out", [&] { web::HttpRequestObjectClient(silent.Url("/slow"), {.timeoutSeconds = 1}); },
         FailureReason::TimeOut, silent.Url("/slow"), "time-out"},
        {"untrusted certificate", [&] { web::PageFetch(tls.Url("/secure")); }, FailureReason::Certificate,
         tls.Url("/secure"), "certificate"},
        {"cut-off", [&] { web::HttpSocketClient(cut.Url("/cut")); }, FailureReason::CutOff, cut.Url("/cut"), "cut-off"},
        {"error status", [&] { web::PageFetch(server.Url("/missing?k=v")); }, FailureReason::Status,
         server.Url("/missing"), "status 404"},
        {"too large", [&] { web::HttpRequestObjectClient(server.Url("/endless")); }, FailureReason::TooLarge,
         server.Url("/endless"), "too large"},
        {"scheme of the address", [&] { web::HttpRequestObjectClient("file:///etc/hostname"); }, FailureReason::Scheme,
         "file:///etc/hostname", "scheme"},
        {"scheme of a redirection", [&] { web::HttpRequestObjectClient(server.Url("/ftp")); }, FailureReason::Scheme,
         "ftp://127.0.0.1:21/f", "scheme"},
        {"redirection loop", [&] { web::PageFetch(server.Url("/loop")); }, FailureReason::Redirects,
         server.Url("/loop"), "too many redirections"},
        {"cancelled", [&] { web::PageFetch(server.Url("/endless"), {.cancel = cancelled}); }, FailureReason::Cancelled,
         server.Url("/endless"), "cancelled"},
        {"host text with user information", [&] { web::HttpSocketClient("http://u@127.0.0.1:" + port + "/c?q"); },
         FailureReason::BadAddress, "http://(not a host name):" + port + "/c", "bad address"},
    };
    ReportCollector collector;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.call();
        const std::vector<FailureReport> reports = collector.Take();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].reason, c.reason);
        EXPECT_EQ(reports[0].address, c.address);
        EXPECT_EQ(web::ReasonText(reports[0]), c.text);
    }
}

TEST(FailureReports, NothingIsToldOfASuccessOrWithoutASink)
{
    HttpServer server;
    RefusingPort refusing;
    web::HttpRequestObjectClient(refusing.Url("/before")); // no sink: nothing to see, nothing breaks
    ReportCollector collector;
    EXPECT_EQ(web::HttpRequestObjectClient(server.Url("/fine")), B("ok"));
    EXPECT_TRUE(collector.Take().empty());
}

TEST(ReportedAddress, KeepsSchemeHostPortAndPathOnly)
{
    struct Case
    {
        const char* name;
        const char* url;
        const char* shown;
    } cases[] = {
        {"query and fragment go", "http://h.test:81/a/b?token=1#f", "http://h.test:81/a/b"},
        {"user information goes", "https://user:secret@h.test/p", "https://h.test:443/p"},
        {"the default port is named", "http://h.test", "http://h.test:80/"},
        {"no address at all", "", "(unreadable address)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(web::ReportedAddress(c.url), c.shown);
    }
}

} // namespace
