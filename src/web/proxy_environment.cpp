#include "web/proxy_environment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace web::detail {

namespace {

std::string Variable(std::string lower)
{
    if (const char* value = std::getenv(lower.c_str()); value != nullptr && *value != '\0') {
        return value;
    }
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::toupper(c); });
    const char* value = std::getenv(lower.c_str());
    return value != nullptr ? value : "";
}

} // namespace

EnvironmentProxy ProxyFromEnvironment(std::string_view scheme)
{
    EnvironmentProxy found;
    found.proxy = Variable(std::string(scheme) + "_proxy");
    if (found.proxy.empty()) {
        found.proxy = Variable("all_proxy");
    }
    found.noProxy = Variable("no_proxy");
    return found;
}

} // namespace web::detail
