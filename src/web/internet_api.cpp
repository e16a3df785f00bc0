#include "web/internet_api.h"

#include <cstring>
#include <mutex>

#include "text/codepage.h"
#include "web/curl_transfer.h"
#include "web/idna.h"
#include "web/transfer_limits.h"

namespace web {

namespace {

enum Kind { kInternet, kConnection, kRequest };

// The platform cookie store: one curl share handle for the whole process, with a lock per
// kind of shared data. It is never destroyed, so no transfer on any thread can outlive it.
class CookieStore
{
public:
    static CURLSH* Handle()
    {
        static CookieStore* store = new CookieStore();
        return store->share_;
    }

private:
    CookieStore() : share_(curl_share_init())
    {
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieStore::Lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieStore::Unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<CookieStore*>(self)->locks_[data].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<CookieStore*>(self)->locks_[data].unlock();
    }

    CURLSH* share_;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// The request's address from its parts; null when the host is no host name.
detail::UrlPtr RequestUrl(bool secure, const text::Text& host, int port, const text::Text& path)
{
    detail::UrlPtr url(curl_url());
    if (!url) {
        return nullptr;
    }
    // The fragment is never sent; the query goes as its own part.
    const std::string escaped = detail::EscapeUrl(path.substr(0, path.find('#')));
    const std::size_t question = escaped.find('?');
    const std::string pathPart = escaped.substr(0, question);
    const std::string portText = std::to_string(port);
    // The host's text is GBK; a name in another script goes in its ASCII form.
    const std::optional<std::string> asciiHost = AsciiHostName(text::GbkToUtf8(host));
    bool ok = asciiHost && curl_url_set(url.get(), CURLUPART_SCHEME, secure ? "https" : "http", 0) == CURLUE_OK &&
              curl_url_set(url.get(), CURLUPART_HOST, asciiHost->c_str(), 0) == CURLUE_OK &&
              (port == 0 || curl_url_set(url.get(), CURLUPART_PORT, portText.c_str(), 0) == CURLUE_OK) &&
              curl_url_set(url.get(), CURLUPART_PATH, pathPart.empty() ? "/" : pathPart.c_str(), 0) == CURLUE_OK;
    if (ok && question != std::string::npos) {
        ok = curl_url_set(url.get(), CURLUPART_QUERY, escaped.c_str() + question + 1, 0) == CURLUE_OK;
    }
    return ok ? std::move(url) : nullptr;
}

} // namespace

struct CurlInternetApi::Node
{
    int kind = kInternet;
    InternetHandle parent = 0;
    // internet handle
    text::Text agent;
    int accessType = inet::kOpenTypeDirect;
    text::Text proxy;
    // connection
    text::Text host;
    int port = 0;
    // request
    text::Text verb;
    text::Text path;
    text::Text version;
    std::uint32_t flags = 0;
    text::Bytes body;
    std::size_t readPos = 0;
    text::Text rawHeaders;
    text::Text redirectHeaders;
    std::optional<FailureReason> failure;
};

CurlInternetApi::CurlInternetApi(CancelToken cancel) : cancel_(std::move(cancel)) {}

CurlInternetApi::~CurlInternetApi() = default;

CurlInternetApi::Node* CurlInternetApi::Find(InternetHandle handle, int kind)
{
    auto it = nodes_.find(handle);
    return it != nodes_.end() && it->second->kind == kind ? it->second.get() : nullptr;
}

InternetHandle CurlInternetApi::Add(std::unique_ptr<Node> node)
{
    const InternetHandle handle = next_++;
    nodes_.emplace(handle, std::move(node));
    return handle;
}

InternetHandle CurlInternetApi::Open(const text::Text& agent, int accessType, const text::Text& proxy,
                                     const text::Text&, std::uint32_t)
{
    if (accessType != inet::kOpenTypeDirect && accessType != inet::kOpenTypeProxy) {
        return 0;
    }
    auto node = std::make_unique<Node>();
    node->kind = kInternet;
    node->agent = agent;
    node->accessType = accessType;
    node->proxy = accessType == inet::kOpenTypeProxy ? proxy : text::Text();
    return Add(std::move(node));
}

InternetHandle CurlInternetApi::Connect(InternetHandle internet, const text::Text& host, int port, const text::Text&,
                                        const text::Text&, int service, std::uint32_t, std::uintptr_t)
{
    if (Find(internet, kInternet) == nullptr || service != inet::kServiceHttp || host.empty() || port < 0 ||
        port > 65535) {
        return 0;
    }
    auto node = std::make_unique<Node>();
    node->kind = kConnection;
    node->parent = internet;
    node->host = host;
    node->port = port;
    return Add(std::move(node));
}

InternetHandle CurlInternetApi::OpenRequest(InternetHandle connection, const text::Text& verb, const text::Text& path,
                                            const text::Text& version, const text::Text&, std::uint32_t flags,
                                            std::uintptr_t)
{
    if (Find(connection, kConnection) == nullptr || verb.empty()) {
        return 0;
    }
    auto node = std::make_unique<Node>();
    node->kind = kRequest;
    node->parent = connection;
    node->verb = verb;
    node->path = path.empty() ? text::Text("/") : path;
    node->version = version;
    node->flags = flags;
    return Add(std::move(node));
}

bool CurlInternetApi::SendRequest(InternetHandle request, const text::Text& headers, const text::Bytes& body)
{
    Node* req = Find(request, kRequest);
    Node* conn = req != nullptr ? Find(req->parent, kConnection) : nullptr;
    Node* internet = conn != nullptr ? Find(conn->parent, kInternet) : nullptr;
    if (internet == nullptr) {
        return false;
    }
    req->body.clear();
    req->readPos = 0;
    req->rawHeaders.clear();
    req->redirectHeaders.clear();
    req->failure = FailureReason::Other;

    detail::Transfer transfer(cancel_);
    CURL* h = transfer.Handle();
    if (!transfer.Valid()) {
        return false;
    }
    const bool secure = (req->flags & inet::kFlagSecure) != 0;
    // Host, port and path go to curl as separate parts: the host text is only ever a host name,
    // so user information or a "#" in it makes the request fail instead of going elsewhere.
    const detail::UrlPtr url = RequestUrl(secure, conn->host, conn->port, req->path);
    char* urlText = nullptr;
    if (!url || curl_url_get(url.get(), CURLUPART_URL, &urlText, 0) != CURLUE_OK) {
        req->failure = FailureReason::BadAddress;
        // The host text cannot be shown safely: it may hold user information.
        ReportFailure({.reason = FailureReason::BadAddress,
                       .address = std::string(secure ? "https" : "http") + "://(not a host name):" +
                                  std::to_string(conn->port) + req->path.substr(0, req->path.find_first_of("?#"))});
        return false;
    }
    transfer.SetUrl(urlText);
    curl_free(urlText);

    transfer.SetMethod(req->verb, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                     static_cast<long>(req->version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
    // An agent that would end its header line is not sent at all.
    if (!internet->agent.empty() && !detail::HasLineBreakOrNul(internet->agent)) {
        curl_easy_setopt(h, CURLOPT_USERAGENT, internet->agent.c_str());
    }
    transfer.SetFollowRedirects((req->flags & inet::kFlagNoAutoRedirect) == 0);
    if ((req->flags & inet::kFlagNoCookies) == 0) {
        curl_easy_setopt(h, CURLOPT_SHARE, CookieStore::Handle());
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    } else {
        transfer.CarryCookiesAcrossRedirects();
    }
    transfer.SetProxy(ProxyForScheme(internet->proxy, secure ? "https" : "http"));
    transfer.SetLimits(kPlatformLimits);

    for (const text::Text& line : text::Split(headers, "\r\n")) {
        if (!line.empty()) {
            transfer.AddHeaderLine(line);
        }
    }
    // After a failure the bytes of the answer's body received so far are kept; a failure before
    // the body began (a redirection that led nowhere, a head that never ended) is no answer.
    const std::optional<FailureReason> failure = transfer.Perform();
    req->failure = failure;
    if (!failure && transfer.Status() >= 400) {
        req->failure = FailureReason::Status;
    }
    const auto& lines = transfer.HeaderLines();
    if ((failure && !transfer.BodyCapped() && !transfer.BodyBegan()) || transfer.Status() == 0 || lines.empty()) {
        return false;
    }
    for (const auto& head : transfer.RedirectHeads()) {
        for (std::size_t i = 1; i < head.size(); ++i) {
            req->redirectHeaders += head[i] + "\r\n";
        }
    }
    for (const auto& line : lines) {
        req->rawHeaders += line;
        req->rawHeaders += "\r\n";
    }
    req->rawHeaders += "\r\n";
    req->body = transfer.TakeBody();
    return true;
}

bool CurlInternetApi::ReadFile(InternetHandle request, std::uint8_t* buffer, std::size_t size, std::size_t* read)
{
    *read = 0;
    Node* req = Find(request, kRequest);
    if (req == nullptr || buffer == nullptr) {
        return false;
    }
    const std::size_t n = std::min(size, req->body.size() - req->readPos);
    if (n > 0) { // an empty body has no data pointer to copy from
        std::memcpy(buffer, req->body.data() + req->readPos, n);
    }
    req->readPos += n;
    *read = n;
    return true;
}

bool CurlInternetApi::QueryInfo(InternetHandle request, std::uint32_t level, char* buffer, std::size_t* length)
{
    Node* req = Find(request, kRequest);
    if (req == nullptr || level != inet::kQueryRawHeadersCrlf || req->rawHeaders.empty() || buffer == nullptr) {
        return false;
    }
    if (req->rawHeaders.size() + 1 > *length) {
        *length = req->rawHeaders.size() + 1;
        return false;
    }
    std::memcpy(buffer, req->rawHeaders.data(), req->rawHeaders.size());
    buffer[req->rawHeaders.size()] = '\0';
    *length = req->rawHeaders.size();
    return true;
}

std::optional<FailureReason> CurlInternetApi::Failure(InternetHandle request)
{
    const Node* req = Find(request, kRequest);
    return req != nullptr ? req->failure : std::optional<FailureReason>(FailureReason::Other);
}

text::Text CurlInternetApi::RedirectHeaders(InternetHandle request)
{
    const Node* req = Find(request, kRequest);
    return req != nullptr ? req->redirectHeaders : text::Text();
}

bool CurlInternetApi::CloseHandle(InternetHandle handle)
{
    return nodes_.erase(handle) == 1;
}

text::Text ProxyForScheme(const text::Text& proxyList, const text::Text& scheme)
{
    const text::Text wanted = scheme + "=";
    std::size_t pos = 0;
    while (pos < proxyList.size()) {
        const std::size_t end = std::min(proxyList.find_first_of(" ;", pos), proxyList.size());
        const text::Text entry = proxyList.substr(pos, end - pos);
        pos = end + 1;
        if (entry.empty()) {
            continue;
        }
        const std::size_t eq = entry.find('=');
        if (eq == text::Text::npos) {
            return entry;
        }
        if (text::ToLower(entry.substr(0, eq + 1)) == wanted) {
            return entry.substr(eq + 1);
        }
    }
    return {};
}

} // namespace web
