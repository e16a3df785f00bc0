#include "settings.h"

#include <cstdlib>

#include "text/codepage.h"

namespace search {

namespace {

// The environment holds UTF-8; the program's text is converted from it once, here.
void Override(Text& setting, const char* variable)
{
    const char* value = std::getenv(variable);
    if (value && *value)
        setting = text::Utf8ToGbk(value);
}

} // namespace

Settings Settings::FromEnvironment()
{
    Settings settings;
    Override(settings.serviceBase, "QUVARIN_SERVICE_BASE");
    Override(settings.deviceId, "QUVARIN_DEVICE_ID");
    Override(settings.counterHost, "QUVARIN_COUNTER_HOST");
    Override(settings.inviteUrl, "QUVARIN_INVITE_URL");
    return settings;
}

Text SearchListUrl(const Settings& settings)
{
    return settings.serviceBase + "//nav/search/list?version_code=18&dev_id=" + settings.deviceId + "&api_version=1&q=";
}

Text HomeConfigUrl(const Settings& settings)
{
    return settings.serviceBase + "//nav/sys/indexconfig?version_code=18&dev_id=" + settings.deviceId +
           "&api_version=1";
}

Text CounterPageUrl(const Settings& settings)
{
    return "http://" + settings.counterHost + "/count1/count.asp?id=71140&sx=2&ys=43";
}

Text EncodeQueryValue(std::string_view keyword)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = text::GbkToUtf8(keyword);
    Text encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace search
