#pragma once

#include <string_view>

#include "text/text.h"

namespace search {

using text::Text;

// Defaults point at the bundled demo service, so a fresh checkout searches something real.
inline constexpr std::string_view kDefaultServiceBase = "http://127.0.0.1:18080";
// 32 lowercase hexadecimal digits, then 18 decimal digits.
inline constexpr std::string_view kDefaultDeviceId = "7c1e4a9b03d5f2686e0b9a4c2d7f1e35"
                                                     "860123457092614830";
inline constexpr std::string_view kDefaultCounterHost = "127.0.0.1:18080";
inline constexpr std::string_view kDefaultInviteUrl = "http://127.0.0.1:18080/invite";

static_assert(kDefaultDeviceId.size() == 50);

// The four settings of the program, read once at start-up and handed to whoever needs them.
struct Settings
{
    Text serviceBase{kDefaultServiceBase};
    Text deviceId{kDefaultDeviceId};
    Text counterHost{kDefaultCounterHost};
    Text inviteUrl{kDefaultInviteUrl};

    // The defaults, each replaced by its environment variable when that is set and not empty:
    // QUVARIN_SERVICE_BASE, QUVARIN_DEVICE_ID, QUVARIN_COUNTER_HOST, QUVARIN_INVITE_URL.
    static Settings FromEnvironment();
};

// The search address without its keyword: everything up to and including "q=". The device ID
// goes in as one query value (EncodeQueryValue), whatever it holds.
Text SearchListUrl(const Settings& settings);
Text HomeConfigUrl(const Settings& settings);
Text CounterPageUrl(const Settings& settings);

// A GBK keyword as a query value: converted to UTF-8, then every byte outside the unreserved
// set (letters, digits, "-", ".", "_", "~") written as %XX.
Text EncodeQueryValue(std::string_view keyword);

} // namespace search
