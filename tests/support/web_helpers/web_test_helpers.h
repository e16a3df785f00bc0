#pragma once

#include <string_view>

#include "support/http_server/http_server.h"
#include "support/ports/ports.h"
#include "text/text.h"

namespace webtest {

// The names every test of the HTTP routines uses; a test file takes them with
// `using namespace webtest;`.
using support::HttpServer;
using support::HttpServerOptions;
using support::RawServer;
using support::RecordedRequest;
using support::RefusingPort;
using support::Reply;
using support::ServerScheme;
using text::Bytes;
using text::Text;

inline Bytes B(std::string_view s)
{
    return text::ToBytes(s);
}

// The user agent the routines send when the caller names none.
inline constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

} // namespace webtest
