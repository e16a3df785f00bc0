#pragma once

#include <optional>
#include <string>
#include <string_view>

// Host names in any script as DNS knows them (IDNA 2008 with the transitional fallback, as the
// curl tool converts them), on libidn2.
namespace web {

// The ASCII form of a UTF-8 host name; an ASCII name or an IP literal comes back as it is.
// Nothing when the name cannot be converted.
std::optional<std::string> AsciiHostName(std::string_view utf8Host);

// `utf8Url` with its host in ASCII form (percent-escaped bytes of the host read as UTF-8 first);
// an address without "://" is read as host[:port] and path. Nothing when the host cannot be
// converted; everything else stays byte for byte.
std::optional<std::string> WithAsciiHost(std::string_view utf8Url);

} // namespace web
