#pragma once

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
};
text::Bytes PageFetch(const text::Text& address, const PageFetchOptions& options);
// The same fetch with everything it came to; the body is what PageFetch returns.
RequestResult FetchPage(const text::Text& address, const PageFetchOptions& options);
// The same with the address alone, as the pages are fetched.
text::Bytes PageFetch(const text::Text& address);

} // namespace web
