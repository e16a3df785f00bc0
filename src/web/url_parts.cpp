#include "url_parts.h"

#include <algorithm>
#include <climits>

#include "text_between.h"

namespace web {
namespace {

struct HostPart
{
    std::size_t offset = 0; // where the host starts in the address (0-based)
    Text host;              // lower case, port included
};

HostPart FindHost(std::string_view url)
{
    Text address = text::ToLower(url);
    if (address.empty() || address.back() != '/') {
        address.push_back('/');
    }
    std::string_view scheme = "https://";
    int schemeAt = address.starts_with(scheme) ? 1 : -1;
    if (schemeAt < 0) {
        scheme = "http://";
        schemeAt = text::Find(address, scheme);
    }
    if (schemeAt < 0) {
        return {0, TextBetween("http://" + address, "http://", "/")};
    }
    return {static_cast<std::size_t>(schemeAt - 1) + scheme.size(), TextBetween(address, scheme, "/", schemeAt)};
}

bool StartsSecure(std::string_view url)
{
    return text::ToLower(text::Left(url, 5)) == "https";
}

} // namespace

Text UrlHost(std::string_view url, bool keepPort)
{
    Text host = FindHost(url).host;
    if (!keepPort) {
        const int colon = text::Find(host, ":");
        if (colon > 0) {
            host.resize(static_cast<std::size_t>(colon - 1));
        }
    }
    return host;
}

int UrlPort(std::string_view url)
{
    const Text host = UrlHost(url, true);
    const int colon = text::FindBackward(host, ":");
    if (colon > 0) {
        const long long port = text::ToInteger(std::string_view(host).substr(static_cast<std::size_t>(colon)));
        // A port text too long for an int must not wrap round to some other, valid port.
        return static_cast<int>(std::min<long long>(port, INT_MAX));
    }
    return StartsSecure(url) ? 443 : 80;
}

std::optional<HostAndPort> UrlHostAndPort(std::string_view url)
{
    const Text hostPort = UrlHost(url, true);
    if (hostPort.empty() || hostPort.find('@') != Text::npos) {
        return std::nullopt;
    }
    std::size_t hostEnd = hostPort.find(':');
    if (hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == Text::npos) {
            return std::nullopt;
        }
        hostEnd = close + 1 < hostPort.size() ? close + 1 : Text::npos;
        if (hostEnd != Text::npos && hostPort[hostEnd] != ':') {
            return std::nullopt;
        }
    }
    HostAndPort parts{hostPort.substr(0, hostEnd), StartsSecure(url) ? 443 : 80};
    if (parts.host.empty()) {
        return std::nullopt;
    }
    if (hostEnd != Text::npos) {
        const std::string_view digits = std::string_view(hostPort).substr(hostEnd + 1);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        parts.port = std::stoi(std::string(digits));
        if (parts.port < 1 || parts.port > 65535) {
            return std::nullopt;
        }
    }
    return parts;
}

Text UrlPath(std::string_view url)
{
    // Searched from where the host really starts: a host such as "t" or "p" also occurs
    // inside the scheme, and the path must not begin at the scheme's "//".
    const HostPart part = FindHost(url);
    const int slash = text::Find(url, "/", static_cast<int>(part.offset + part.host.size()) + 1);
    if (slash > 0) {
        return Text(url.substr(static_cast<std::size_t>(slash - 1)));
    }
    return "/";
}

} // namespace web
