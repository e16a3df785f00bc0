#pragma once

#include <string>
#include <string_view>

// The proxy a request follows when none is given, from the environment as a system request
// object follows the machine's proxy configuration.
namespace web::detail {

struct EnvironmentProxy
{
    std::string proxy;   // empty: direct
    std::string noProxy; // curl's no-proxy list
};

// `scheme` is "http" or "https": <scheme>_proxy, else all_proxy, each in lower, then upper
// case; no_proxy likewise.
EnvironmentProxy ProxyFromEnvironment(std::string_view scheme);

} // namespace web::detail
