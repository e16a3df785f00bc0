#include "web/http_socket_client.h"

#include <cstring>

#include "web/cookie_utils.h"
#include "web/header_utils.h"
#include "web/transfer_limits.h"
#include "web/url_parts.h"

namespace web {

namespace {

constexpr const char* kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr const char* kMethodTexts[] = {"GET", "POST", "HEAD"};
constexpr std::size_t kReadPiece = 1024;
constexpr std::size_t kHeaderBuffer = 5000;

// The value of the caller's User-Agent line (any letter case), or the default agent.
text::Text AgentString(const text::Text& headers)
{
    const int at = text::Find(headers, "User-Agent:", 1, true);
    if (at < 1) {
        return kDefaultAgent;
    }
    const int start = at + 11;
    const int end = text::Find(headers, "\r\n", start);
    const int length = end < 1 ? static_cast<int>(headers.size()) - start + 1 : end - start;
    return text::Trim(text::Middle(headers, start, length));
}

} // namespace

text::Bytes HttpSocketClient(const text::Text& url, int method, const text::Text& body, text::Text* cookies,
                             text::Text* receivedCookies, text::Text* headers, text::Text* receivedHeaders,
                             bool noRedirect, text::Bytes* bodyBytes, const text::Text& proxy)
{
    return HttpSocketClient(url, SocketClientOptions{.method = method,
                                                     .body = body,
                                                     .cookies = cookies,
                                                     .receivedCookies = receivedCookies,
                                                     .headers = headers,
                                                     .receivedHeaders = receivedHeaders,
                                                     .noRedirect = noRedirect,
                                                     .bodyBytes = bodyBytes,
                                                     .proxy = proxy});
}

text::Bytes HttpSocketClient(const text::Text& url, const SocketClientOptions& options)
{
    CurlInternetApi api(options.cancel);
    return HttpSocketExchange(api, url, options).body;
}

text::Bytes HttpSocketClient(InternetApi& api, const text::Text& url, const SocketClientOptions& options)
{
    return HttpSocketExchange(api, url, options).body;
}

RequestResult HttpSocketExchange(InternetApi& api, const text::Text& url, const SocketClientOptions& options)
{
    text::Text ownReceivedCookies, ownHeaders, ownReceivedHeaders;
    text::Bytes ownBodyBytes;
    text::Text* const cookies = options.cookies;
    text::Text& freshCookies = options.receivedCookies != nullptr ? *options.receivedCookies : ownReceivedCookies;
    text::Text& headerText = options.headers != nullptr ? *options.headers : ownHeaders;
    text::Text& responseHeaders = options.receivedHeaders != nullptr ? *options.receivedHeaders : ownReceivedHeaders;
    text::Bytes& requestBody = options.bodyBytes != nullptr ? *options.bodyBytes : ownBodyBytes;
    const text::Text& proxy = options.proxy;

    int method = options.method;
    if (method < 0 || method > 2) {
        method = 0;
    }
    const bool secure = text::ToLower(text::Left(url, 5)) == "https";
    RequestResult outcome;
    outcome.failure = FailureReason::Other;

    // Declared in this order, the handles close request first, then connection, then internet.
    ScopedInternetHandle internet(
        api, proxy.empty()
                 ? api.Open(AgentString(headerText), inet::kOpenTypeDirect, "", "", 0)
                 : api.Open(AgentString(headerText), inet::kOpenTypeProxy, secure ? proxy : "http=" + proxy, "", 0));
    if (!internet) {
        return outcome;
    }
    // A host text that names no host (user information, junk after the port) connects nowhere.
    const std::optional<HostAndPort> target = UrlHostAndPort(url);
    if (!target) {
        // As any exchange that failed: headers completed, nothing received, nothing merged.
        outcome.failure = FailureReason::BadAddress;
        ReportFailure({.reason = FailureReason::BadAddress,
                       .address = std::string(secure ? "https" : "http") +
                                  "://(not a host name):" + std::to_string(UrlPort(url)) +
                                  UrlPath(url).substr(0, UrlPath(url).find_first_of("?#"))});
        CompleteRequestHeaders(headerText, url, false);
        responseHeaders.clear();
        freshCookies.clear();
        if (cookies != nullptr) {
            MergeCookies(*cookies, freshCookies);
        }
        return outcome;
    }
    ScopedInternetHandle connection(
        api, api.Connect(internet.Get(), target->host, target->port, "", "", inet::kServiceHttp, 0, 0));
    if (!connection) {
        return outcome;
    }
    std::uint32_t flags = inet::kFlagReload | inet::kFlagNeedFile;
    if (cookies != nullptr) {
        flags |= inet::kFlagNoCookies;
    }
    if (options.noRedirect) {
        flags |= inet::kFlagNoAutoRedirect;
    }
    flags |= secure ? inet::kFlagSecure : inet::kFlagIgnoreRedirectToHttps;
    ScopedInternetHandle request(
        api, api.OpenRequest(connection.Get(), kMethodTexts[method], UrlPath(url), "HTTP/1.1", "", flags, 0));
    if (!request) {
        return outcome;
    }

    CompleteRequestHeaders(headerText, url, false);
    if (cookies != nullptr && !cookies->empty()) {
        // A line break in the cookie text would start a header line of its own.
        text::Text cookieLine = *cookies;
        std::erase_if(cookieLine, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
        headerText += "\r\nCookie: " + cookieLine;
    }
    text::Bytes sendBody;
    if (method != 0) {
        if (requestBody.empty()) {
            requestBody = text::ToBytes(options.body);
        }
        sendBody = requestBody;
    }
    api.SendRequest(request.Get(), headerText, sendBody);

    text::Bytes result;
    std::uint8_t piece[kReadPiece];
    std::size_t read = 0;
    while (result.size() < kMaxBodyBytes && (api.ReadFile(request.Get(), piece, kReadPiece, &read), read > 0)) {
        result.insert(result.end(), piece, piece + std::min(read, kMaxBodyBytes - result.size()));
    }

    char block[kHeaderBuffer];
    std::size_t length = kHeaderBuffer;
    responseHeaders.clear();
    if (api.QueryInfo(request.Get(), inet::kQueryRawHeadersCrlf, block, &length)) {
        responseHeaders.assign(block, strnlen(block, kHeaderBuffer));
    }
    responseHeaders = NormalizeSetCookieCase(responseHeaders);
    outcome.failure = api.Failure(request.Get());
    const text::Text redirectHeaders = NormalizeSetCookieCase(api.RedirectHeaders(request.Get()));

    request.Close();
    connection.Close();
    internet.Close();

    freshCookies = CollectSetCookiesOfHops({redirectHeaders, responseHeaders});
    if (cookies != nullptr) {
        MergeCookies(*cookies, freshCookies);
    }
    outcome.headers = responseHeaders;
    const std::size_t space = responseHeaders.find(' ');
    outcome.status =
        space == text::Text::npos ? 0 : static_cast<long>(text::ToInteger(responseHeaders.substr(space + 1, 3)));
    outcome.body = std::move(result);
    return outcome;
}

} // namespace web
