#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "web/cancel_token.h"
#include "web/failure_report.h"
#include "web/transfer_limits.h"

// The libcurl plumbing every web routine shares.
namespace web::detail {

struct EasyCleanup
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistCleanup
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistCleanup>;
using UrlPtr = std::unique_ptr<CURLU, UrlCleanup>;

// One easy handle with the safety settings that hold for every request: http and https only,
// also on redirections, which the transfer follows itself (at most kMaxRedirects, never from
// https to http); certificate checks on; no signals; the body and the header block capped;
// cancellable from another thread through the token; no proxy unless the routine sets one.
// On each redirection hop the Referer follows a browser's default policy, the caller's Cookie
// and Authorization lines and server credentials go to the first origin only, and (when asked)
// cookies set by earlier hops go with the next requests to their host.
class Transfer
{
public:
    explicit Transfer(const CancelToken& cancel);
    bool Valid() const { return easy_ != nullptr; }
    CURL* Handle() const { return easy_.get(); }

    // The address as it goes on the wire (see WireUrl).
    void SetUrl(std::string url) { url_ = std::move(url); }
    void SetFollowRedirects(bool follow) { follow_ = follow; }
    // Above 0: the whole exchange, every redirection hop together, ends after this long.
    void SetOverallDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

    // A request header line as "Name: value"; an empty value is still sent. A name or value
    // holding CR, LF or NUL is never sent.
    void AddHeader(std::string_view name, std::string_view value);
    // A raw line as the caller wrote it; a line with no colon is not sent.
    void AddHeaderLine(std::string_view line);

    // The setup every routine makes, in one place. GET without a body is a plain GET, HEAD
    // never waits for a body, any other method sends `body` (possibly empty).
    void SetMethod(std::string_view method, std::string_view body);
    void SetLimits(const TransferLimits& limits);
    // An empty proxy leaves the transfer direct; credentials only with a user name.
    void SetProxy(const std::string& proxy, const std::string& user = {}, const std::string& password = {});
    // The proxy of the environment for each hop's scheme (see ProxyFromEnvironment).
    void UseEnvironmentProxy() { environmentProxy_ = true; }
    // Sent to the first request's origin only.
    void SetServerCredentials(const std::string& user, const std::string& password);
    // Cookies set by a redirection answer go with the later hops to its host.
    void CarryCookiesAcrossRedirects() { carryCookies_ = true; }

    // Runs the exchange; nothing when it ended as it should, else why not (also told to the
    // installed failure sink, as is an error status). Whatever arrived stays readable afterwards,
    // also after a failure.
    std::optional<FailureReason> Perform();

    const text::Bytes& Body() const { return body_; }
    text::Bytes TakeBody() { return std::move(body_); }
    // Status line and header lines of the last response, without their CR LF; trailers are not
    // among them.
    const std::vector<std::string>& HeaderLines() const { return headerLines_; }
    // The same of every redirection answer followed, in order.
    const std::vector<std::vector<std::string>>& RedirectHeads() const { return redirectHeads_; }
    long Status() const;
    bool BodyCapped() const { return capped_; }
    // The last response's head arrived in full and its body had begun: what a routine that keeps
    // the bytes received so far hands back after a failure.
    bool BodyBegan() const { return headComplete_ && !body_.empty(); }

private:
    using Clock = std::chrono::steady_clock;

    void Append(curl_slist*& list, const std::string& line);
    void PrepareHop(const std::string& url, bool firstHop);
    std::optional<FailureReason> Follow(std::string& url, std::string& detail);
    void KeepHopCookies(const std::string& url);
    std::string HopCookies(const std::string& url) const;
    CURLcode Run(CURLM* multi);
    FailureReason Classify(CURLcode code) const;
    void Report(CURLcode code, const std::optional<FailureReason>& failure, const std::string& detail) const;
    void Touch() { lastActivity_ = Clock::now(); }
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnConnected(void* self, char*, char*, int, int);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::unique_ptr<CURL, EasyCleanup> easy_;
    CancelToken cancel_;
    std::string url_;
    std::string currentUrl_;
    std::string firstOrigin_;
    bool follow_ = false;
    std::vector<std::pair<std::string, std::string>> headers_;
    SlistPtr hopHeaders_;
    std::string method_ = "GET";
    bool environmentProxy_ = false;
    std::string serverUser_;
    std::string serverPassword_;
    bool carryCookies_ = false;
    // host -> name=value items set by redirection answers, in the order set
    std::vector<std::pair<std::string, std::vector<std::string>>> hopCookies_;
    TransferLimits limits_;
    std::chrono::milliseconds deadline_{0};
    text::Bytes body_;
    std::vector<std::string> headerLines_;
    std::vector<std::vector<std::string>> redirectHeads_;
    std::size_t headerBytes_ = 0;
    bool inHead_ = false;
    bool headComplete_ = false;

    // What ended the transfer when a callback stopped it.
    bool capped_ = false;
    bool headerTooLarge_ = false;
    bool idleTimedOut_ = false;
    bool cancelled_ = false;

    // The idle timer: runs from the connection on; any byte in either direction restarts it.
    bool connected_ = false;
    Clock::time_point lastActivity_;
    curl_off_t lastUp_ = 0;
    curl_off_t lastDown_ = 0;
};

// True for an address that starts with http:// or https:// in any letter case.
bool HasWebScheme(std::string_view url);
// One part of a parsed address; empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0);

// Bytes outside printable ASCII and the characters that may not stand in a URL are
// percent-escaped byte by byte; existing %xx escapes are kept, a stray "%" becomes %25.
std::string EscapeUrl(std::string_view url);

// A UTF-8 address as it goes on the wire: its host in ASCII form (IDNA), then EscapeUrl.
// Nothing when the host cannot be converted.
std::optional<std::string> WireUrl(std::string_view utf8Url);

// True when the text holds CR, LF or NUL: never part of a header line.
bool HasLineBreakOrNul(std::string_view text);

} // namespace web::detail
