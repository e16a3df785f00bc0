#pragma once

#include <string_view>

#include "text/text.h"

namespace web {

using text::Text;

// The host in lower case, with ":port" when `keepPort` is on and the address has a port.
// User information before the host is not supported: "u:p@h" gives "u".
Text UrlHost(std::string_view url, bool keepPort = false);
// The port after the host's last colon (0 when no digits follow it, capped at INT_MAX);
// without one 443 for an address beginning with "https" in any case, 80 otherwise.
int UrlPort(std::string_view url);
// Path, query and fragment in the address's own case; "/" when there is none.
Text UrlPath(std::string_view url);

} // namespace web
