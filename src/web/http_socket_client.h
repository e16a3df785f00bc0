#pragma once

#include "text/text.h"
#include "web/cancel_token.h"
#include "web/internet_api.h"

namespace web {

// One complete request through the socket-level internet API; returns the response body.
// method: 0 GET, 1 POST, 2 HEAD (others count as 0). A non-null `cookies`, even pointing to an
// empty text, switches the platform cookie store off and merges the received cookies into it.
// `receivedHeaders` gets the raw header block with its status line, empty when it could not be
// read (no response, or 5000 bytes and more). Null out/in-out pointers are private to the call.
text::Bytes HttpSocketClient(const text::Text& url, int method = 0, const text::Text& body = {},
                             text::Text* cookies = nullptr, text::Text* receivedCookies = nullptr,
                             text::Text* headers = nullptr, text::Text* receivedHeaders = nullptr,
                             bool noRedirect = false, text::Bytes* bodyBytes = nullptr, const text::Text& proxy = {},
                             const CancelToken& cancel = {});

// The same on a given internet API.
text::Bytes HttpSocketClient(InternetApi& api, const text::Text& url, int method = 0, const text::Text& body = {},
                             text::Text* cookies = nullptr, text::Text* receivedCookies = nullptr,
                             text::Text* headers = nullptr, text::Text* receivedHeaders = nullptr,
                             bool noRedirect = false, text::Bytes* bodyBytes = nullptr, const text::Text& proxy = {});

} // namespace web
