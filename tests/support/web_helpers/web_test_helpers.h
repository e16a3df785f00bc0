#pragma once

#include <chrono>
#include <future>
#include <string>
#include <string_view>

#include "support/http_server/http_server.h"
#include "support/ports/ports.h"
#include "text/text.h"
#include "web/cancel_token.h"

namespace webtest {

// The names every test of the HTTP routines uses; a test file takes them with
// `using namespace webtest;`.
using support::HttpServer;
using support::RawServer;
using support::RecordedRequest;
using support::RefusingPort;
using support::Reply;
using text::Bytes;
using text::Text;

inline Bytes B(std::string_view s)
{
    return text::ToBytes(s);
}

// The user agent the routines send when the caller names none.
inline constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Runs `call` on another thread. True when it returned within `limit`; otherwise the token is
// cancelled (so the test cannot hang) and the result is false.
template <class Call>
bool ReturnsWithin(std::chrono::milliseconds limit, const web::CancelToken& rescue, Call call)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    rescue.Cancel();
    done.wait();
    return false;
}

} // namespace webtest
