#include "web/failure_report.h"

#include "web/curl_transfer.h"

#include <atomic>
#include <memory>

namespace web {

namespace {

// The one sink the program installed; owned by its installation object.
std::atomic<const FailureSink*> installedSink{nullptr};

} // namespace

std::string ReasonText(const FailureReport& report)
{
    switch (report.reason) {
    case FailureReason::Refused:
        return "refused";
    case FailureReason::Resolve:
        return "resolve";
    case FailureReason::BadAddress:
        return "bad address";
    case FailureReason::TimeOut:
        return "time-out";
    case FailureReason::Tls:
        return "TLS";
    case FailureReason::Certificate:
        return "certificate";
    case FailureReason::CutOff:
        return "cut-off";
    case FailureReason::Status:
        return "status " + std::to_string(report.status);
    case FailureReason::TooLarge:
        return "too large";
    case FailureReason::Scheme:
        return "scheme";
    case FailureReason::Redirects:
        return "too many redirections";
    case FailureReason::RedirectRefused:
        return "redirect refused";
    case FailureReason::Cancelled:
        return "cancelled";
    case FailureReason::Other:
        break;
    }
    return "failed";
}

std::string ReportedAddress(std::string_view url)
{
    const detail::UrlPtr parsed(curl_url());
    const std::string text(url);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(),
                                CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME | CURLU_URLENCODE) != CURLUE_OK) {
        return "(unreadable address)";
    }
    const std::string host = detail::UrlPart(parsed.get(), CURLUPART_HOST);
    const std::string port =
        host.empty() ? std::string() : detail::UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    std::string shown = detail::UrlPart(parsed.get(), CURLUPART_SCHEME) + "://" + host;
    if (!port.empty()) {
        shown += ":" + port;
    }
    return shown + detail::UrlPart(parsed.get(), CURLUPART_PATH);
}

FailureSinkInstallation::FailureSinkInstallation(FailureSink sink)
    : sink_(std::move(sink)), previous_(installedSink.exchange(&sink_))
{
}

FailureSinkInstallation::~FailureSinkInstallation()
{
    installedSink.store(previous_);
}

void ReportFailure(const FailureReport& report)
{
    if (const FailureSink* sink = installedSink.load(); sink != nullptr && *sink) {
        (*sink)(report);
    }
}

} // namespace web
