#pragma once

#include <cstddef>

// Limits every web routine applies, in one place.
namespace web {

// Bodies beyond this are cut off; the routine returns the bytes received up to the cap.
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;
// Redirections followed per request at most.
inline constexpr long kMaxRedirects = 10;

// The time limits of one transfer; 0 sets no limit of that kind.
struct TransferLimits
{
    long connectMs = 0;    // name resolution and connection
    long stallSeconds = 0; // no byte received or sent for this long
    long totalSeconds = 0; // the whole exchange, a slow drip included
};

// Time-outs where a routine leaves them to the platform (the socket-level client, the page fetch).
inline constexpr long kPlatformConnectTimeoutMs = 30'000;
inline constexpr long kPlatformStallTimeoutSeconds = 30;
inline constexpr long kPlatformTotalTimeoutSeconds = 300;
inline constexpr TransferLimits kPlatformLimits{kPlatformConnectTimeoutMs, kPlatformStallTimeoutSeconds,
                                                kPlatformTotalTimeoutSeconds};

// The request object's own time-outs until SetTimeouts is called (0: no limit of its own).
inline constexpr long kRequestObjectResolveTimeoutMs = 0;
inline constexpr long kRequestObjectConnectTimeoutMs = 60'000;
inline constexpr long kRequestObjectSendTimeoutMs = 30'000;
inline constexpr long kRequestObjectReceiveTimeoutMs = 30'000;
// Ceiling for one exchange of the request object whatever its time-outs (0 or a slow drip included).
inline constexpr long kRequestObjectTotalTimeoutSeconds = 600;

} // namespace web
