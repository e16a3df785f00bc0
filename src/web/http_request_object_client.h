#pragma once

#include <memory>
#include <optional>

#include "text/text.h"
#include "web/http_request_object.h"

namespace web {

// One complete request through an HTTP request object; returns the response body as received.
// method: 0 GET, 1 POST, 2 HEAD (others count as 0). Null out/in-out pointers are private to the
// call. timeoutSeconds: each phase; -1 keeps the object's own, below 1 means 15 s.
// credentialTarget (1 = proxy, 0 = server) defaults to the proxy. A given requestObject keeps
// the settings the call leaves on it; a null one means a fresh object for this call.
text::Bytes HttpRequestObjectClient(const text::Text& url, int method = 0, const text::Text& body = {},
                                    text::Text* cookies = nullptr, text::Text* receivedCookies = nullptr,
                                    text::Text* headers = nullptr, text::Text* receivedHeaders = nullptr,
                                    int* status = nullptr, bool noRedirect = false, const text::Bytes& bodyBytes = {},
                                    const text::Text& proxy = {}, int timeoutSeconds = 0,
                                    const text::Text& proxyUser = {}, const text::Text& proxyPassword = {},
                                    std::optional<int> credentialTarget = std::nullopt,
                                    std::shared_ptr<HttpRequestObject> requestObject = nullptr);

} // namespace web
