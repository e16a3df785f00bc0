#pragma once

#include <chrono>
#include <future>
#include <string>
#include <string_view>

#include "support/ports/ports.h"
#include "text/text.h"
#include "web/cancel_token.h"

namespace webtest {

inline text::Bytes B(std::string_view s)
{
    return text::ToBytes(s);
}

// The user agent the routines send when the caller names none.
inline constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

using support::RefusingPort;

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
