#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/text.h"
#include "web/cancel_token.h"
#include "web/failure_report.h"

namespace web {

// A synchronous HTTP request object with the operations the request-object client asks of the
// system one, on libcurl. Texts at its boundary are Unicode (UTF-8). A failed operation has no
// effect and its result reads as empty (false, empty bytes, empty text, 0). Time-outs, proxy,
// credentials and the redirection option stay across Open calls. Operations are virtual so a
// test can record them.
class HttpRequestObject
{
public:
    static constexpr int kProxySettingDefault = 0; // SetProxy: the environment's proxy
    static constexpr int kProxySettingDirect = 1;
    static constexpr int kProxySettingNamed = 2; // use the named proxy server
    static constexpr int kCredentialsServer = 0; // SetCredentials targets
    static constexpr int kCredentialsProxy = 1;
    static constexpr int kOptionEnableRedirects = 6;

    HttpRequestObject();
    virtual ~HttpRequestObject();
    HttpRequestObject(const HttpRequestObject&) = delete;
    HttpRequestObject& operator=(const HttpRequestObject&) = delete;

    // Milliseconds for each phase; 0 or less sets no limit of that phase.
    virtual bool SetTimeouts(long resolveMs, long connectMs, long sendMs, long receiveMs);
    // kProxySettingNamed with a server uses that proxy; 1 goes direct; 0, as when never set,
    // follows the environment's proxy variables.
    virtual bool SetProxy(int setting, const std::string& server);
    virtual bool SetCredentials(const std::string& user, const std::string& password, int target);
    // Only http and https addresses open. The request is always carried out synchronously.
    virtual bool Open(const std::string& method, const std::string& url, bool async = false);
    // kOptionEnableRedirects: 0 switches the following of redirections off, other values on.
    virtual bool SetOption(int index, int value);
    // Rejects an empty name, a name with a colon or a line break, and a value with CR, LF or NUL.
    virtual bool SetRequestHeader(const std::string& name, const std::string& value);
    // Runs the exchange; false when it failed (the response then reads what arrived, if anything).
    virtual bool Send(const text::Bytes& body);
    virtual bool Send(const std::string& body);
    virtual text::Bytes ResponseBody() const;
    // The final response's header lines without its status line, each ended by CR LF.
    virtual std::string GetAllResponseHeaders() const;
    virtual long Status() const;
    // Why the last Send failed (FailureReason::Status for an answer of 400 or more); nothing
    // when it succeeded.
    virtual std::optional<FailureReason> Failure() const;
    // The header lines of the redirection answers followed before the final one, each ended by
    // CR LF (their status lines left out): what they set reaches the caller's cookies too.
    virtual std::string RedirectResponseHeaders() const;

    void SetCancelToken(CancelToken token) { cancel_ = std::move(token); }

private:
    bool Perform(const char* body, std::size_t size);

    CancelToken cancel_;
    long resolveMs_;
    long connectMs_;
    long sendMs_;
    long receiveMs_;
    enum class ProxyMode { Environment, Direct, Named };
    ProxyMode proxyMode_ = ProxyMode::Environment;
    std::string proxy_;
    std::pair<std::string, std::string> serverCredentials_;
    std::pair<std::string, std::string> proxyCredentials_;
    bool followRedirects_ = true;

    bool opened_ = false;
    std::string method_;
    std::string url_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;

    text::Bytes responseBody_;
    std::vector<std::string> responseHeaders_;
    std::vector<std::string> redirectHeaders_;
    long status_ = 0;
    std::optional<FailureReason> failure_;
};

} // namespace web
