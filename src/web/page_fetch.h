#pragma once

#include <chrono>
#include <string>

#include "text/text.h"
#include "web/cancel_token.h"
#include "web/request_result.h"

namespace web {

// GET over HTTP/1.0 with "Accept: */*", "Connection: Keep-Alive" and the MSIE 6.0 agent,
// redirections followed, no cache, no proxy. The body whatever the status; what arrived when the transfer breaks off;
// nothing for an empty or non-http(s) address or a failed connection.
struct PageFetchOptions
{
    CancelToken cancel{};
    // When given: whether the page answered (its body, also an empty one, is what was sent).
    bool* answered = nullptr;
    // When given: the answer's Content-Type header value, empty when it sent none.
    std::string* contentType = nullptr;
    // Above 0: the whole exchange ends after this long, beside the idle timer.
    std::chrono::milliseconds deadline{0};
};
text::Bytes PageFetch(const text::Text& address, const PageFetchOptions& options);
// The same fetch with everything it came to; the body is what PageFetch returns.
RequestResult FetchPage(const text::Text& address, const PageFetchOptions& options);
// The same with the address alone, as the pages are fetched.
text::Bytes PageFetch(const text::Text& address);

} // namespace web
