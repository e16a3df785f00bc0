#pragma once

#include <cstddef>

// Limits every web routine applies, in one place.
namespace web {

// Bodies beyond this are cut off; the routine returns the bytes received up to the cap.
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;
// Redirections followed per request at most.
inline constexpr long kMaxRedirects = 10;

// Headers of one response beyond this make the exchange fail.
inline constexpr std::size_t kMaxHeaderBytes = 256u * 1024u;

// The time limits of one transfer, in milliseconds; 0 sets no limit of that kind. A live server
// that keeps sending is never cut, however long the whole exchange takes.
struct TransferLimits
{
    long connectMs = 0;     // name resolution and connection together
    long sendIdleMs = 0;    // no byte of the request body sent for this long
    long receiveIdleMs = 0; // no byte received for this long, before and during the answer
};

// Time-outs where a routine leaves them to the platform (the socket-level client, the page fetch).
inline constexpr TransferLimits kPlatformLimits{.connectMs = 30'000, .sendIdleMs = 30'000, .receiveIdleMs = 30'000};

// The request object's own time-outs until SetTimeouts is called (0: no limit of its own).
inline constexpr long kRequestObjectResolveTimeoutMs = 0;
inline constexpr long kRequestObjectConnectTimeoutMs = 60'000;
inline constexpr long kRequestObjectSendTimeoutMs = 30'000;
inline constexpr long kRequestObjectReceiveTimeoutMs = 30'000;

} // namespace web
