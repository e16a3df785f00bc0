#pragma once

#include <optional>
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
struct HostAndPort
{
    Text host; // lower case; an IPv6 literal keeps its brackets
    int port = 0;
};
// Host and port as a request connects to them: the host of UrlHost and the port that follows it
// (443 or 80 without one). Nothing for a host text that names no host: user information, an
// empty host, or anything but 1 to 65535 in decimal digits after the colon.
std::optional<HostAndPort> UrlHostAndPort(std::string_view url);
// Path, query and fragment in the address's own case; "/" when there is none.
Text UrlPath(std::string_view url);

} // namespace web
