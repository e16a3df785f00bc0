#include "settings.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "text/codepage.h"
#include "web/idna.h"

namespace search {

namespace {

// The environment holds UTF-8; the program's text is converted from it once, here. An address
// or host in another script gets its host name's ASCII form (IDNA) first; one that cannot be
// converted stays as given, and the request then fails as a bad address.
void Override(Text& setting, const char* variable, bool hasHost)
{
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return;
    const std::optional<std::string> ascii = hasHost ? web::WithAsciiHost(value) : std::nullopt;
    setting = text::Utf8ToGbk(ascii.value_or(value));
}

} // namespace

Settings Settings::FromEnvironment()
{
    Settings settings;
    Override(settings.serviceBase, "QUVARIN_SERVICE_BASE", true);
    Override(settings.deviceId, "QUVARIN_DEVICE_ID", false);
    Override(settings.counterHost, "QUVARIN_COUNTER_HOST", true);
    Override(settings.inviteUrl, "QUVARIN_INVITE_URL", true);
    return settings;
}

Text SearchListUrl(const Settings& settings)
{
    return settings.serviceBase + "//nav/search/list?version_code=18&dev_id=" + EncodeQueryValue(settings.deviceId) +
           "&api_version=1&q=";
}

Text HomeConfigUrl(const Settings& settings)
{
    return settings.serviceBase +
           "//nav/sys/indexconfig?version_code=18&dev_id=" + EncodeQueryValue(settings.deviceId) + "&api_version=1";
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
