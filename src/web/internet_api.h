#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "text/text.h"
#include "web/cancel_token.h"
#include "web/failure_report.h"

namespace web {

// Handle of the internet API; 0 is no handle.
using InternetHandle = std::uintptr_t;

namespace inet {
inline constexpr int kOpenTypeDirect = 1;
inline constexpr int kOpenTypeProxy = 3;
inline constexpr int kServiceHttp = 3;
inline constexpr std::uint32_t kFlagReload = 0x80000000u;
inline constexpr std::uint32_t kFlagNeedFile = 0x10u;
inline constexpr std::uint32_t kFlagNoCookies = 0x80000u;
inline constexpr std::uint32_t kFlagNoAutoRedirect = 0x200000u;
inline constexpr std::uint32_t kFlagSecure = 0x800000u;
inline constexpr std::uint32_t kFlagIgnoreRedirectToHttps = 0x4000u;
inline constexpr std::uint32_t kQueryRawHeadersCrlf = 22;
} // namespace inet

// The socket-level internet API the socket client is written against: internet handle, connection,
// request, send, read in pieces, raw header query, close. Texts are passed as bytes, unconverted.
class InternetApi
{
public:
    virtual ~InternetApi() = default;

    // accessType kOpenTypeDirect, or kOpenTypeProxy with a proxy list ("host:port" for every
    // protocol, "http=host:port" for plain HTTP only).
    virtual InternetHandle Open(const text::Text& agent, int accessType, const text::Text& proxy,
                                const text::Text& proxyBypass, std::uint32_t flags) = 0;
    virtual InternetHandle Connect(InternetHandle internet, const text::Text& host, int port, const text::Text& user,
                                   const text::Text& password, int service, std::uint32_t flags,
                                   std::uintptr_t context) = 0;
    // No accept types are ever passed.
    virtual InternetHandle OpenRequest(InternetHandle connection, const text::Text& verb, const text::Text& path,
                                       const text::Text& version, const text::Text& referrer, std::uint32_t flags,
                                       std::uintptr_t context) = 0;
    // Header lines separated by CR LF; true once a response has arrived.
    virtual bool SendRequest(InternetHandle request, const text::Text& headers, const text::Bytes& body) = 0;
    // Up to `size` body bytes; *read is 0 at the end of the body and after any failure.
    virtual bool ReadFile(InternetHandle request, std::uint8_t* buffer, std::size_t size, std::size_t* read) = 0;
    // kQueryRawHeadersCrlf: the status line and header lines, NUL-terminated. *length holds the
    // buffer size on entry and the bytes written (without the NUL) on success; a block that does
    // not fit leaves the buffer alone and fails.
    virtual bool QueryInfo(InternetHandle request, std::uint32_t level, char* buffer, std::size_t* length) = 0;
    virtual bool CloseHandle(InternetHandle handle) = 0;
    // Why the request's exchange failed (FailureReason::Status for an answer of 400 or more);
    // an API that cannot tell says Other for a failed send.
    virtual std::optional<FailureReason> Failure(InternetHandle) { return std::nullopt; }
    // The header lines of the redirection answers followed before the final one, CR LF ended.
    virtual text::Text RedirectHeaders(InternetHandle) { return {}; }
};

// Owns one handle of an internet API and closes it when it goes, unless closed before.
class ScopedInternetHandle
{
public:
    ScopedInternetHandle(InternetApi& api, InternetHandle handle) : api_(api), handle_(handle) {}
    ~ScopedInternetHandle() { Close(); }
    ScopedInternetHandle(const ScopedInternetHandle&) = delete;
    ScopedInternetHandle& operator=(const ScopedInternetHandle&) = delete;

    InternetHandle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }
    void Close()
    {
        if (handle_ != 0) {
            api_.CloseHandle(handle_);
            handle_ = 0;
        }
    }

private:
    InternetApi& api_;
    InternetHandle handle_;
};

// The internet API on libcurl. One exchange per request handle, carried out by SendRequest and
// then read from memory. Without kFlagNoCookies the request uses the process-wide cookie store.
// Time-outs are the platform ones of transfer_limits.h; the token cancels a transfer.
class CurlInternetApi : public InternetApi
{
public:
    explicit CurlInternetApi(CancelToken cancel = {});
    ~CurlInternetApi() override;

    InternetHandle Open(const text::Text& agent, int accessType, const text::Text& proxy, const text::Text& proxyBypass,
                        std::uint32_t flags) override;
    InternetHandle Connect(InternetHandle internet, const text::Text& host, int port, const text::Text& user,
                           const text::Text& password, int service, std::uint32_t flags,
                           std::uintptr_t context) override;
    InternetHandle OpenRequest(InternetHandle connection, const text::Text& verb, const text::Text& path,
                               const text::Text& version, const text::Text& referrer, std::uint32_t flags,
                               std::uintptr_t context) override;
    bool SendRequest(InternetHandle request, const text::Text& headers, const text::Bytes& body) override;
    bool ReadFile(InternetHandle request, std::uint8_t* buffer, std::size_t size, std::size_t* read) override;
    bool QueryInfo(InternetHandle request, std::uint32_t level, char* buffer, std::size_t* length) override;
    bool CloseHandle(InternetHandle handle) override;
    std::optional<FailureReason> Failure(InternetHandle request) override;
    text::Text RedirectHeaders(InternetHandle request) override;

    struct Node;

private:
    Node* Find(InternetHandle handle, int kind);
    InternetHandle Add(std::unique_ptr<Node> node);

    CancelToken cancel_;
    InternetHandle next_ = 1;
    std::map<InternetHandle, std::unique_ptr<Node>> nodes_;
};

// The proxy of a proxy list for one scheme ("http" or "https"); empty when the list names none.
text::Text ProxyForScheme(const text::Text& proxyList, const text::Text& scheme);

} // namespace web
