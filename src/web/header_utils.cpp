#include "header_utils.h"

namespace web {
namespace {

Text AfterFirstColon(std::string_view line, bool nameSide)
{
    const int colon = text::Find(line, ":");
    if (colon < 0) {
        return {};
    }
    const auto at = static_cast<std::size_t>(colon - 1);
    return text::Trim(nameSide ? line.substr(0, at) : line.substr(at + 1));
}

// The names are tested anywhere in the text, not only at line starts, exactly as callers expect.
void AddUnlessPresent(Text& headers, std::string_view nameWithColon, std::string_view line)
{
    if (!text::Contains(headers, nameWithColon)) {
        headers.append("\r\n");
        headers.append(line);
    }
}

// A line break or NUL in the address would end the Referer line and start another.
Text WithoutLineBreaks(std::string_view url)
{
    Text escaped;
    for (const char c : url) {
        if (c == '\r') {
            escaped += "%0D";
        } else if (c == '\n') {
            escaped += "%0A";
        } else if (c == '\0') {
            escaped += "%00";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

Text HeaderName(std::string_view line)
{
    return AfterFirstColon(line, true);
}

Text HeaderValue(std::string_view line)
{
    return AfterFirstColon(line, false);
}

void CompleteRequestHeaders(Text& headers, std::string_view url, bool withUserAgent)
{
    if (headers.empty()) {
        headers = "Accept: */*";
    } else {
        AddUnlessPresent(headers, "Accept:", "Accept: */*");
    }
    AddUnlessPresent(headers, "Referer:", Text("Referer: ").append(WithoutLineBreaks(url)));
    AddUnlessPresent(headers, "Accept-Language:", "Accept-Language: zh-cn");
    if (withUserAgent) {
        AddUnlessPresent(headers, "User-Agent:", "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    }
    AddUnlessPresent(headers, "Content-Type:", "Content-Type: application/x-www-form-urlencoded");
}

} // namespace web
