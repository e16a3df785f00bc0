#include "web/page_fetch.h"

#include "text/codepage.h"
#include "web/curl_transfer.h"
#include "web/transfer_limits.h"

namespace web {

namespace {
constexpr const char* kPageFetchAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
}

text::Bytes PageFetch(const text::Text& address)
{
    return PageFetch(address, PageFetchOptions{});
}

text::Bytes PageFetch(const text::Text& address, const PageFetchOptions& options)
{
    return FetchPage(address, options).body;
}

RequestResult FetchPage(const text::Text& address, const PageFetchOptions& options)
{
    if (options.answered != nullptr) {
        *options.answered = false;
    }
    RequestResult result;
    result.failure = FailureReason::BadAddress;
    if (address.empty()) {
        return result;
    }
    detail::Transfer transfer(options.cancel);
    CURL* h = transfer.Handle();
    if (!transfer.Valid()) {
        result.failure = FailureReason::Other;
        return result;
    }
    // Characters outside ASCII travel as percent-escaped UTF-8, as a browser sends them; a host
    // name in another script in its ASCII form.
    const std::optional<std::string> url = detail::WireUrl(text::GbkToUtf8(address));
    if (!url) {
        ReportFailure({.reason = FailureReason::BadAddress, .address = "(host name not convertible)"});
        return result;
    }
    transfer.SetUrl(*url);
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
    transfer.SetMethod("GET", {});
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kPageFetchAgent);
    transfer.SetFollowRedirects(true);
    transfer.SetLimits(kPlatformLimits);
    transfer.AddHeader("Accept", "*/*");
    // An HTTP/1.0 request keeps its connection for the next one only when it asks to.
    transfer.AddHeader("Connection", "Keep-Alive");
    transfer.SetOverallDeadline(options.deadline);
    // After a failure what arrived of the page's body is kept, never the body of a redirection.
    result.failure = transfer.Perform();
    const bool kept = !result.failure || transfer.BodyCapped() || transfer.BodyBegan();
    if (options.answered != nullptr) {
        *options.answered = kept;
    }
    if (options.contentType != nullptr) {
        char* type = nullptr;
        curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
        *options.contentType = type != nullptr ? type : "";
    }
    result.status = transfer.Status();
    if (!result.failure && result.status >= 400) {
        result.failure = FailureReason::Status;
    }
    for (const std::string& line : transfer.HeaderLines()) {
        result.headers += line + "\r\n";
    }
    if (kept) {
        result.body = transfer.TakeBody();
    }
    return result;
}

} // namespace web
