#pragma once

#include <string_view>

#include "text/text.h"

namespace web {

using text::Text;

// The part of a header line before its first colon, trimmed; empty without a colon.
Text HeaderName(std::string_view line);
// The part after the first colon, trimmed (later colons belong to it); empty without a colon.
Text HeaderValue(std::string_view line);

// Appends the default lines that `headers` lacks (Accept, Referer with `url`, its CR, LF and NUL
// written %0D, %0A and %00, Accept-Language,
// optionally User-Agent, Content-Type), each after CR LF; the caller's own lines stay as given.
void CompleteRequestHeaders(Text& headers, std::string_view url, bool withUserAgent);

} // namespace web
