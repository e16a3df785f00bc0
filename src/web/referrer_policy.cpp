#include "web/referrer_policy.h"

#include <algorithm>
#include <cctype>

namespace web::detail {

namespace {

struct Parts
{
    std::string scheme;        // lower case
    std::size_t authority = 0; // where user information or host begins
    std::size_t hostStart = 0; // after the user information
    std::size_t authorityEnd = 0;
};

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::optional<Parts> Split(std::string_view url)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    Parts parts;
    parts.scheme = Lower(url.substr(0, colon));
    if (parts.scheme != "http" && parts.scheme != "https") {
        return std::nullopt;
    }
    parts.authority = colon + 3;
    parts.authorityEnd = std::min(url.find_first_of("/?#\\", parts.authority), url.size());
    const std::size_t at = url.substr(0, parts.authorityEnd).rfind('@');
    parts.hostStart = at != std::string_view::npos && at >= parts.authority ? at + 1 : parts.authority;
    if (parts.hostStart >= parts.authorityEnd) {
        return std::nullopt;
    }
    return parts;
}

} // namespace

std::string OriginOf(std::string_view url)
{
    const std::optional<Parts> parts = Split(url);
    if (!parts) {
        return {};
    }
    const std::string hostPort = Lower(url.substr(parts->hostStart, parts->authorityEnd - parts->hostStart));
    // The port follows the last colon outside an IPv6 literal's brackets.
    const std::size_t bracket = hostPort.rfind(']');
    const std::size_t colon = hostPort.rfind(':');
    const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    std::string host = hasPort ? hostPort.substr(0, colon) : hostPort;
    std::string port = hasPort ? hostPort.substr(colon + 1) : std::string();
    if (port.empty()) {
        port = parts->scheme == "https" ? "443" : "80";
    }
    return parts->scheme + "://" + host + ":" + port;
}

std::string CleanReferrer(std::string_view referrer)
{
    const std::optional<Parts> parts = Split(referrer);
    if (!parts) {
        return std::string(referrer);
    }
    std::string clean(referrer.substr(0, parts->authority));
    clean += referrer.substr(parts->hostStart);
    const std::size_t hash = clean.find('#');
    if (hash != std::string::npos) {
        clean.resize(hash);
    }
    return clean;
}

std::optional<std::string> ReferrerAfterRedirect(std::string_view referrer, std::string_view target)
{
    const std::optional<Parts> from = Split(referrer);
    const std::optional<Parts> to = Split(target);
    if (!from || !to) {
        return std::nullopt;
    }
    if (from->scheme == "https" && to->scheme == "http") {
        return std::nullopt;
    }
    if (OriginOf(referrer) == OriginOf(target)) {
        return CleanReferrer(referrer);
    }
    // The origin as written, without user information, then "/".
    return std::string(referrer.substr(0, from->authority)) +
           std::string(referrer.substr(from->hostStart, from->authorityEnd - from->hostStart)) + "/";
}

} // namespace web::detail
