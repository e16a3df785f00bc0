#pragma once

#include <optional>
#include <string>

#include "text/text.h"
#include "web/failure_report.h"

namespace web {

// What one exchange of any routine came to. The routines' own results are cut from it.
struct RequestResult
{
    text::Bytes body{};
    long status = 0; // of the final answer; 0 when none arrived
    // The final answer's header lines, each ended by CR LF; the socket client's and the page
    // fetch's begin with its status line.
    std::string headers{};
    // Why the exchange failed; FailureReason::Status for an answer with status 400 or more.
    std::optional<FailureReason> failure{};
};

} // namespace web
