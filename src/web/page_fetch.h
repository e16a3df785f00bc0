#pragma once

#include "text/text.h"
#include "web/cancel_token.h"

namespace web {

// GET over HTTP/1.0 with "Accept: */*" and the MSIE 6.0 agent, redirections followed, no
// cache, no proxy. The body whatever the status; what arrived when the transfer breaks off;
// nothing for an empty or non-http(s) address or a failed connection.
// `answered`, when given, tells whether a response came (also one with an empty body).
text::Bytes PageFetch(const text::Text& address, const CancelToken& cancel = {}, bool* answered = nullptr);

} // namespace web
