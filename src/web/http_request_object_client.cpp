#include "web/http_request_object_client.h"

#include <algorithm>
#include <climits>

#include "text/codepage.h"
#include "web/cookie_utils.h"
#include "web/header_utils.h"

namespace web {

namespace {

constexpr long kDefaultTimeoutMs = 15000;
constexpr const char* kMethodTexts[] = {"GET", "POST", "HEAD"};

} // namespace

text::Bytes HttpRequestObjectClient(const text::Text& url, int method, const text::Text& body, text::Text* cookies,
                                    text::Text* receivedCookies, text::Text* headers, text::Text* receivedHeaders,
                                    int* status, bool noRedirect, const text::Bytes& bodyBytes, const text::Text& proxy,
                                    int timeoutSeconds, const text::Text& proxyUser, const text::Text& proxyPassword,
                                    std::optional<int> credentialTarget,
                                    std::shared_ptr<HttpRequestObject> requestObject)
{
    return HttpRequestObjectClient(url, RequestObjectOptions{.method = method,
                                                             .body = body,
                                                             .cookies = cookies,
                                                             .receivedCookies = receivedCookies,
                                                             .headers = headers,
                                                             .receivedHeaders = receivedHeaders,
                                                             .status = status,
                                                             .noRedirect = noRedirect,
                                                             .bodyBytes = bodyBytes,
                                                             .proxy = proxy,
                                                             .timeoutSeconds = timeoutSeconds,
                                                             .proxyUser = proxyUser,
                                                             .proxyPassword = proxyPassword,
                                                             .credentialTarget = credentialTarget,
                                                             .requestObject = std::move(requestObject)});
}

text::Bytes HttpRequestObjectClient(const text::Text& url, const RequestObjectOptions& options)
{
    return HttpRequestObjectExchange(url, options).body;
}

RequestResult HttpRequestObjectExchange(const text::Text& url, const RequestObjectOptions& options)
{
    text::Text ownCookies, ownReceivedCookies, ownHeaders, ownReceivedHeaders;
    int ownStatus = 0;
    text::Text& cookieText = options.cookies != nullptr ? *options.cookies : ownCookies;
    text::Text& freshCookies = options.receivedCookies != nullptr ? *options.receivedCookies : ownReceivedCookies;
    text::Text& headerText = options.headers != nullptr ? *options.headers : ownHeaders;
    text::Text& responseHeaders = options.receivedHeaders != nullptr ? *options.receivedHeaders : ownReceivedHeaders;
    int& statusCode = options.status != nullptr ? *options.status : ownStatus;
    const text::Text& body = options.body;
    const text::Bytes& bodyBytes = options.bodyBytes;
    const text::Text& proxy = options.proxy;
    const int timeoutSeconds = options.timeoutSeconds;

    int method = options.method;
    if (method < 0 || method > 2) {
        method = 0;
    }
    const std::shared_ptr<HttpRequestObject> object =
        options.requestObject ? options.requestObject : std::make_shared<HttpRequestObject>();

    if (timeoutSeconds != -1) {
        const long ms = timeoutSeconds < 1 ? kDefaultTimeoutMs
                                           : static_cast<long>(std::min<long long>(timeoutSeconds * 1000LL, INT_MAX));
        object->SetTimeouts(ms, ms, ms, ms);
    }
    if (!proxy.empty()) {
        object->SetProxy(HttpRequestObject::kProxySettingNamed, text::GbkToUtf8(proxy));
        if (!options.proxyUser.empty()) {
            object->SetCredentials(text::GbkToUtf8(options.proxyUser), text::GbkToUtf8(options.proxyPassword),
                                   options.credentialTarget.value_or(HttpRequestObject::kCredentialsProxy));
        }
    }
    object->Open(kMethodTexts[method], text::GbkToUtf8(url), false);
    if (options.noRedirect) {
        object->SetOption(HttpRequestObject::kOptionEnableRedirects, 0);
    }

    CompleteRequestHeaders(headerText, url, true);
    if (!cookieText.empty()) {
        object->SetRequestHeader("Cookie", text::GbkToUtf8(cookieText));
    }
    auto setHeader = [&](const text::Text& line) {
        object->SetRequestHeader(text::GbkToUtf8(HeaderName(line)), text::GbkToUtf8(HeaderValue(line)));
    };
    if (text::Find(headerText, "\r\n") < 1) {
        setHeader(headerText);
    } else {
        for (const text::Text& line : text::Split(headerText, "\r\n")) {
            if (!line.empty()) {
                setHeader(line);
            }
        }
    }

    if (!bodyBytes.empty()) {
        object->Send(bodyBytes);
    } else {
        object->Send(text::GbkToUtf8(body));
    }
    RequestResult result{.body = object->ResponseBody(),
                         .status = object->Status(),
                         .headers = object->GetAllResponseHeaders(),
                         .failure = object->Failure()};
    responseHeaders = NormalizeSetCookieCase(text::Utf8ToGbk(result.headers));
    statusCode = static_cast<int>(result.status);
    // What the redirection answers on the way set counts as well; a later answer's cookie of
    // the same name wins.
    freshCookies = CollectSetCookiesOfHops(
        {NormalizeSetCookieCase(text::Utf8ToGbk(object->RedirectResponseHeaders())), responseHeaders});
    MergeCookies(cookieText, freshCookies);
    return result;
}

} // namespace web
