#include "web/http_request_object.h"

#include <algorithm>

#include "web/curl_transfer.h"
#include "web/transfer_limits.h"

namespace web {

namespace {

bool IsToken(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7F && c != ':' && c != '(' && c != ')' && c != '"' && c != '/';
    });
}

bool HasLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n", 0) != std::string::npos;
}

} // namespace

HttpRequestObject::HttpRequestObject()
    : resolveMs_(kRequestObjectResolveTimeoutMs), connectMs_(kRequestObjectConnectTimeoutMs),
      sendMs_(kRequestObjectSendTimeoutMs), receiveMs_(kRequestObjectReceiveTimeoutMs)
{
}

HttpRequestObject::~HttpRequestObject() = default;

bool HttpRequestObject::SetTimeouts(long resolveMs, long connectMs, long sendMs, long receiveMs)
{
    resolveMs_ = resolveMs;
    connectMs_ = connectMs;
    sendMs_ = sendMs;
    receiveMs_ = receiveMs;
    return true;
}

bool HttpRequestObject::SetProxy(int setting, const std::string& server)
{
    if (setting == kProxySettingNamed) {
        if (server.empty() || HasLineBreak(server)) {
            return false;
        }
        proxy_ = server;
        return true;
    }
    if (setting == 0 || setting == 1) {
        proxy_.clear();
        return true;
    }
    return false;
}

bool HttpRequestObject::SetCredentials(const std::string& user, const std::string& password, int target)
{
    if (target == kCredentialsServer) {
        serverCredentials_ = {user, password};
    } else if (target == kCredentialsProxy) {
        proxyCredentials_ = {user, password};
    } else {
        return false;
    }
    return true;
}

bool HttpRequestObject::Open(const std::string& method, const std::string& url, bool)
{
    opened_ = false;
    requestHeaders_.clear();
    responseBody_.clear();
    responseHeaders_.clear();
    status_ = 0;
    if (!IsToken(method)) {
        return false;
    }
    if (!detail::HasWebScheme(url)) {
        ReportFailure({.reason = FailureReason::Scheme, .address = ReportedAddress(url)});
        return false;
    }
    method_ = method;
    url_ = detail::EscapeUrl(url);
    opened_ = true;
    return true;
}

bool HttpRequestObject::SetOption(int index, int value)
{
    if (index != kOptionEnableRedirects) {
        return false;
    }
    followRedirects_ = value != 0;
    return true;
}

bool HttpRequestObject::SetRequestHeader(const std::string& name, const std::string& value)
{
    if (!opened_ || !IsToken(name) || HasLineBreak(value)) {
        return false;
    }
    requestHeaders_.emplace_back(name, value);
    return true;
}

bool HttpRequestObject::Send(const text::Bytes& body)
{
    return Perform(reinterpret_cast<const char*>(body.data()), body.size());
}

bool HttpRequestObject::Send(const std::string& body)
{
    return Perform(body.data(), body.size());
}

bool HttpRequestObject::Perform(const char* body, std::size_t size)
{
    responseBody_.clear();
    responseHeaders_.clear();
    status_ = 0;
    if (!opened_) {
        return false;
    }
    detail::Transfer transfer(cancel_);
    CURL* h = transfer.Handle();
    if (!transfer.Valid()) {
        return false;
    }
    curl_easy_setopt(h, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);

    transfer.SetMethod(method_, std::string_view(body, size));
    // Resolve and connect share one limit; send and receive are idle timers.
    transfer.SetLimits(
        {.connectMs = std::max(resolveMs_, connectMs_), .sendIdleMs = sendMs_, .receiveIdleMs = receiveMs_});
    transfer.SetProxy(proxy_, proxyCredentials_.first, proxyCredentials_.second);
    if (!serverCredentials_.first.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, serverCredentials_.first.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, serverCredentials_.second.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    for (const auto& [name, value] : requestHeaders_) {
        transfer.AddHeader(name, value);
    }

    // A failed exchange reads as nothing at all: a cut-off answer, or a redirection that led
    // nowhere, is no response. A body cut at the size cap still is one.
    const std::optional<FailureReason> failure = transfer.Perform();
    if (failure && !transfer.BodyCapped()) {
        return false;
    }
    status_ = transfer.Status();
    const auto& lines = transfer.HeaderLines();
    if (!lines.empty()) {
        responseHeaders_.assign(lines.begin() + 1, lines.end());
    }
    responseBody_ = transfer.TakeBody();
    return true;
}

text::Bytes HttpRequestObject::ResponseBody() const
{
    return responseBody_;
}

std::string HttpRequestObject::GetAllResponseHeaders() const
{
    std::string text;
    for (const auto& line : responseHeaders_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

long HttpRequestObject::Status() const
{
    return status_;
}

} // namespace web
