#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Referer a browser's default policy sends: never user information or a fragment; only the
// origin to another origin; nothing from https to http.
namespace web::detail {

// "scheme://host:port" in lower case with the port always written; empty when `url` is no
// http(s) address with a host.
std::string OriginOf(std::string_view url);

// The value without user information and fragment; anything that is no address stays as it is.
std::string CleanReferrer(std::string_view referrer);

// The Referer for a request to `target` reached by a redirection, or nothing at all.
std::optional<std::string> ReferrerAfterRedirect(std::string_view referrer, std::string_view target);

} // namespace web::detail
