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
        if (server.empty() || detail::HasLineBreakOrNul(server)) {
            return false;
        }
        proxy_ = server;
        proxyMode_ = ProxyMode::Named;
        return true;
    }
    if (setting == kProxySettingDefault || setting == kProxySettingDirect) {
        proxy_.clear();
        proxyMode_ = setting == kProxySettingDirect ? ProxyMode::Direct : ProxyMode::Environment;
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
    redirectHeaders_.clear();
    status_ = 0;
    failure_ = FailureReason::Other;
    if (!IsToken(method)) {
        return false;
    }
    if (!detail::HasWebScheme(url)) {
        failure_ = FailureReason::Scheme;
        ReportFailure({.reason = FailureReason::Scheme, .address = ReportedAddress(url)});
        return false;
    }
    const std::optional<std::string> wire = detail::WireUrl(url);
    if (!wire) {
        failure_ = FailureReason::BadAddress;
        ReportFailure({.reason = FailureReason::BadAddress, .address = "(host name not convertible)"});
        return false;
    }
    method_ = method;
    url_ = *wire;
    failure_.reset();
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
    if (!opened_ || !IsToken(name) || detail::HasLineBreakOrNul(value)) {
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
    redirectHeaders_.clear();
    status_ = 0;
    if (!opened_) {
        failure_ = failure_.value_or(FailureReason::Other);
        return false;
    }
    failure_ = FailureReason::Other;
    detail::Transfer transfer(cancel_);
    if (!transfer.Valid()) {
        return false;
    }
    transfer.SetUrl(url_);
    transfer.SetFollowRedirects(followRedirects_);
    transfer.CarryCookiesAcrossRedirects();

    transfer.SetMethod(method_, std::string_view(body, size));
    // Resolve and connect share one limit; send and receive are idle timers.
    transfer.SetLimits(
        {.connectMs = std::max(resolveMs_, connectMs_), .sendIdleMs = sendMs_, .receiveIdleMs = receiveMs_});
    if (proxyMode_ == ProxyMode::Named) {
        transfer.SetProxy(proxy_, proxyCredentials_.first, proxyCredentials_.second);
    } else if (proxyMode_ == ProxyMode::Environment) {
        transfer.UseEnvironmentProxy();
    }
    transfer.SetServerCredentials(serverCredentials_.first, serverCredentials_.second);
    for (const auto& [name, value] : requestHeaders_) {
        transfer.AddHeader(name, value);
    }

    // A failed exchange reads as nothing at all: a cut-off answer, or a redirection that led
    // nowhere, is no response. A body cut at the size cap still is one.
    const std::optional<FailureReason> failure = transfer.Perform();
    failure_ = failure;
    if (failure && !transfer.BodyCapped()) {
        return false;
    }
    status_ = transfer.Status();
    if (!failure && status_ >= 400) {
        failure_ = FailureReason::Status;
    }
    for (const auto& head : transfer.RedirectHeads()) {
        if (!head.empty()) {
            redirectHeaders_.insert(redirectHeaders_.end(), head.begin() + 1, head.end());
        }
    }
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

std::optional<FailureReason> HttpRequestObject::Failure() const
{
    return failure_;
}

std::string HttpRequestObject::RedirectResponseHeaders() const
{
    std::string text;
    for (const auto& line : redirectHeaders_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace web
