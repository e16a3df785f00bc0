#include "web/idna.h"

#include <idn2.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace web {

namespace {

struct IdnFree
{
    void operator()(char* p) const { idn2_free(p); }
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecoded(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool NeedsConversion(std::string_view host)
{
    return std::any_of(host.begin(), host.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '%'; });
}

} // namespace

std::optional<std::string> AsciiHostName(std::string_view utf8Host)
{
    if (!NeedsConversion(utf8Host)) {
        return std::string(utf8Host);
    }
    const std::string name = PercentDecoded(utf8Host);
    // Decoded bytes must not turn into address syntax.
    if (std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 0x20 || std::strchr("/?#@:[]\\%", c) != nullptr;
        })) {
        return std::nullopt;
    }
    if (!NeedsConversion(name)) {
        return name;
    }
    for (const int flags : {int{IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL}, int{IDN2_TRANSITIONAL}}) {
        char* raw = nullptr;
        if (idn2_to_ascii_8z(name.c_str(), &raw, flags) == IDN2_OK && raw != nullptr) {
            const std::unique_ptr<char, IdnFree> ascii(raw);
            return std::string(raw);
        }
    }
    return std::nullopt;
}

std::optional<std::string> WithAsciiHost(std::string_view utf8Url)
{
    const std::size_t scheme = utf8Url.find("://");
    const std::size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t end = std::min(utf8Url.find_first_of("/?#\\", authority), utf8Url.size());
    const std::size_t at = utf8Url.substr(0, end).rfind('@');
    const std::size_t hostStart = at != std::string_view::npos && at >= authority ? at + 1 : authority;
    std::size_t hostEnd = end;
    if (hostStart < end && utf8Url[hostStart] != '[') {
        hostEnd = std::min(utf8Url.find(':', hostStart), end);
    }
    const std::string_view host = utf8Url.substr(hostStart, hostEnd - hostStart);
    if (!NeedsConversion(host)) {
        return std::string(utf8Url);
    }
    const std::optional<std::string> ascii = AsciiHostName(host);
    if (!ascii) {
        return std::nullopt;
    }
    return std::string(utf8Url.substr(0, hostStart)) + *ascii + std::string(utf8Url.substr(hostEnd));
}

} // namespace web
