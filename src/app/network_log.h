#pragma once

#include "web/failure_report.h"

namespace app {

// Writes a failure report of the web routines to the quvarin.network category at info level,
// so it shows only when switched on: the address (no query, no user information) and the reason.
void LogNetworkFailure(const web::FailureReport& report);

} // namespace app
