#pragma once

#include <memory>
#include <optional>

#include "text/text.h"
#include "web/http_request_object.h"
#include "web/request_result.h"

namespace web {

// What one call of the request-object client takes besides the address; every field may be
// left out. Null out/in-out pointers are private to the call.
struct RequestObjectOptions
{
    int method = 0; // 0 GET, 1 POST, 2 HEAD; others count as 0
    text::Text body{};
    text::Text* cookies = nullptr; // in/out: sent, then the merged cookie text
    text::Text* receivedCookies = nullptr;
    text::Text* headers = nullptr; // in/out: extra lines, then the completed header text
    text::Text* receivedHeaders = nullptr;
    int* status = nullptr;
    bool noRedirect = false;
    text::Bytes bodyBytes{}; // sent instead of `body` when not empty
    text::Text proxy{};
    int timeoutSeconds = 0; // each phase; -1 keeps the object's own, below 1 means 15 s
    text::Text proxyUser{};
    text::Text proxyPassword{};
    std::optional<int> credentialTarget{}; // 1 = proxy (when omitted), 0 = server
    // A given object keeps the settings the call leaves on it; null means a fresh one.
    std::shared_ptr<HttpRequestObject> requestObject{};
};

// One complete request through an HTTP request object; returns the response body as received.
text::Bytes HttpRequestObjectClient(const text::Text& url, const RequestObjectOptions& options);

// The same exchange with everything it came to: body, status, headers and why it failed.
RequestResult HttpRequestObjectExchange(const text::Text& url, const RequestObjectOptions& options);

// The same with the sixteen parameters in their fixed order.
text::Bytes HttpRequestObjectClient(const text::Text& url, int method = 0, const text::Text& body = {},
                                    text::Text* cookies = nullptr, text::Text* receivedCookies = nullptr,
                                    text::Text* headers = nullptr, text::Text* receivedHeaders = nullptr,
                                    int* status = nullptr, bool noRedirect = false, const text::Bytes& bodyBytes = {},
                                    const text::Text& proxy = {}, int timeoutSeconds = 0,
                                    const text::Text& proxyUser = {}, const text::Text& proxyPassword = {},
                                    std::optional<int> credentialTarget = std::nullopt,
                                    std::shared_ptr<HttpRequestObject> requestObject = nullptr);

} // namespace web
