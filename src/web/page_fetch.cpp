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
    if (options.answered != nullptr) {
        *options.answered = false;
    }
    if (address.empty()) {
        return {};
    }
    detail::Transfer transfer(options.cancel);
    CURL* h = transfer.Handle();
    if (!transfer.Valid()) {
        return {};
    }
    // Characters outside ASCII travel as percent-escaped UTF-8, as a browser sends them.
    const std::string url = detail::EscapeUrl(text::GbkToUtf8(address));
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
    transfer.SetMethod("GET", {});
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kPageFetchAgent);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    transfer.SetLimits(kPlatformLimits);
    transfer.AddHeader("Accept", "*/*");
    if (options.deadline.count() > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.deadline.count()));
    }
    // After a failure what arrived of the page's body is kept, never the body of a redirection.
    const std::optional<FailureReason> failure = transfer.Perform();
    if (options.answered != nullptr) {
        *options.answered = !failure || transfer.BodyCapped() || transfer.BodyBegan();
    }
    if (options.contentType != nullptr) {
        char* type = nullptr;
        curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
        *options.contentType = type != nullptr ? type : "";
    }
    if (failure && !transfer.BodyCapped() && !transfer.BodyBegan()) {
        return {};
    }
    return transfer.TakeBody();
}

} // namespace web
