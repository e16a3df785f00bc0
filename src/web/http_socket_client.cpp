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
                             bool noRedirect, text::Bytes* bodyBytes, const text::Text& proxy,
                             const CancelToken& cancel)
{
    CurlInternetApi api(cancel);
    return HttpSocketClient(api, url, method, body, cookies, receivedCookies, headers, receivedHeaders, noRedirect,
                            bodyBytes, proxy);
}

text::Bytes HttpSocketClient(InternetApi& api, const text::Text& url, int method, const text::Text& body,
                             text::Text* cookies, text::Text* receivedCookies, text::Text* headers,
                             text::Text* receivedHeaders, bool noRedirect, text::Bytes* bodyBytes,
                             const text::Text& proxy)
{
    text::Text ownReceivedCookies, ownHeaders, ownReceivedHeaders;
    text::Bytes ownBodyBytes;
    text::Text& freshCookies = receivedCookies != nullptr ? *receivedCookies : ownReceivedCookies;
    text::Text& headerText = headers != nullptr ? *headers : ownHeaders;
    text::Text& responseHeaders = receivedHeaders != nullptr ? *receivedHeaders : ownReceivedHeaders;
    text::Bytes& requestBody = bodyBytes != nullptr ? *bodyBytes : ownBodyBytes;

    if (method < 0 || method > 2) {
        method = 0;
    }
    const bool secure = text::ToLower(text::Left(url, 5)) == "https";

    const InternetHandle internet =
        proxy.empty() ? api.Open(AgentString(headerText), inet::kOpenTypeDirect, "", "", 0)
                      : api.Open(AgentString(headerText), inet::kOpenTypeProxy, secure ? proxy : "http=" + proxy, "", 0);
    if (internet == 0) {
        return {};
    }
    const InternetHandle connection = api.Connect(internet, UrlHost(url), UrlPort(url), "", "", inet::kServiceHttp, 0, 0);
    if (connection == 0) {
        api.CloseHandle(internet);
        return {};
    }
    std::uint32_t flags = inet::kFlagReload | inet::kFlagNeedFile;
    if (cookies != nullptr) {
        flags |= inet::kFlagNoCookies;
    }
    if (noRedirect) {
        flags |= inet::kFlagNoAutoRedirect;
    }
    flags |= secure ? inet::kFlagSecure : inet::kFlagIgnoreRedirectToHttps;
    const InternetHandle request =
        api.OpenRequest(connection, kMethodTexts[method], UrlPath(url), "HTTP/1.1", "", flags, 0);
    if (request == 0) {
        api.CloseHandle(connection);
        api.CloseHandle(internet);
        return {};
    }

    CompleteRequestHeaders(headerText, url, false);
    if (cookies != nullptr && !cookies->empty()) {
        headerText += "\r\nCookie: " + *cookies;
    }
    text::Bytes sendBody;
    if (method != 0) {
        if (requestBody.empty()) {
            requestBody = text::ToBytes(body);
        }
        sendBody = requestBody;
    }
    api.SendRequest(request, headerText, sendBody);

    text::Bytes result;
    std::uint8_t piece[kReadPiece];
    std::size_t read = 0;
    while (result.size() < kMaxBodyBytes && (api.ReadFile(request, piece, kReadPiece, &read), read > 0)) {
        result.insert(result.end(), piece, piece + std::min(read, kMaxBodyBytes - result.size()));
    }

    char block[kHeaderBuffer];
    std::size_t length = kHeaderBuffer;
    responseHeaders.clear();
    if (api.QueryInfo(request, inet::kQueryRawHeadersCrlf, block, &length)) {
        responseHeaders.assign(block, strnlen(block, kHeaderBuffer));
    }
    responseHeaders = NormalizeSetCookieCase(responseHeaders);

    api.CloseHandle(request);
    api.CloseHandle(connection);
    api.CloseHandle(internet);

    freshCookies = CollectSetCookies(responseHeaders);
    if (cookies != nullptr) {
        MergeCookies(*cookies, freshCookies);
    }
    return result;
}

} // namespace web
