#pragma once

#include "text/text.h"
#include "web/cancel_token.h"
#include "web/internet_api.h"
#include "web/request_result.h"

namespace web {

// What one call of the socket-level client takes besides the address; every field may be left
// out. Null out/in-out pointers are private to the call.
struct SocketClientOptions
{
    int method = 0;    // 0 GET, 1 POST, 2 HEAD; others count as 0
    text::Text body{}; // sent for POST and HEAD when bodyBytes is empty
    // Non-null, even pointing to an empty text: the platform cookie store is off and the received
    // cookies are merged into it.
    text::Text* cookies = nullptr;
    text::Text* receivedCookies = nullptr;
    text::Text* headers = nullptr; // in/out: extra lines, then the completed header text
    // The raw header block with its status line; empty when it could not be read (no response,
    // or 5000 bytes and more).
    text::Text* receivedHeaders = nullptr;
    bool noRedirect = false;
    text::Bytes* bodyBytes = nullptr; // in/out: receives `body` when empty for POST and HEAD
    text::Text proxy{};
    CancelToken cancel{}; // for the routine's own internet API; a given API carries its own
};

// One complete request through the socket-level internet API; returns the response body.
text::Bytes HttpSocketClient(const text::Text& url, const SocketClientOptions& options);
// The same on a given internet API.
text::Bytes HttpSocketClient(InternetApi& api, const text::Text& url, const SocketClientOptions& options);

// The same exchange with everything it came to: body, status, raw header block and why it failed.
RequestResult HttpSocketExchange(InternetApi& api, const text::Text& url, const SocketClientOptions& options);

// The same with the ten parameters in their fixed order.
text::Bytes HttpSocketClient(const text::Text& url, int method = 0, const text::Text& body = {},
                             text::Text* cookies = nullptr, text::Text* receivedCookies = nullptr,
                             text::Text* headers = nullptr, text::Text* receivedHeaders = nullptr,
                             bool noRedirect = false, text::Bytes* bodyBytes = nullptr, const text::Text& proxy = {});

} // namespace web
