#include "web/curl_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "text/text.h"
#include "web/connection_cache.h"
#include "web/idna.h"
#include "web/proxy_environment.h"
#include "web/referrer_policy.h"
#include "web/time_limit_scale.h"
#include "web/transfer_limits.h"

namespace web::detail {

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    return text::EqualsIgnoringCase(a, b);
}

std::string Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

bool IsRedirection(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsHttps(std::string_view url)
{
    return url.size() >= 8 && SameName(url.substr(0, 8), "https://");
}

// The host of an address in lower case, without port.
std::string HostOf(std::string_view url)
{
    const std::string origin = OriginOf(url);
    const std::size_t start = origin.find("://");
    if (start == std::string::npos) {
        return {};
    }
    return origin.substr(start + 3, origin.rfind(':') - start - 3);
}

std::optional<std::string> LocationOf(const std::vector<std::string>& head)
{
    for (const std::string& line : head) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && SameName(Trimmed(line.substr(0, colon)), "Location")) {
            return Trimmed(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}

// The cookies set on the way, then the caller's items whose names they do not set.
std::string WithHopCookies(const std::string& hopCookies, std::string_view callerCookies)
{
    auto nameOf = [](std::string_view item) { return Trimmed(item.substr(0, item.find('='))); };
    std::vector<std::string> names;
    for (std::size_t start = 0; start <= hopCookies.size();) {
        const std::size_t end = std::min(hopCookies.find(';', start), hopCookies.size());
        names.push_back(nameOf(std::string_view(hopCookies).substr(start, end - start)));
        start = end + 1;
    }
    std::string joined = hopCookies;
    for (std::size_t start = 0; start <= callerCookies.size();) {
        const std::size_t end = std::min(callerCookies.find(';', start), callerCookies.size());
        const std::string item = Trimmed(callerCookies.substr(start, end - start));
        start = end + 1;
        if (!item.empty() && std::find(names.begin(), names.end(), nameOf(item)) == names.end()) {
            joined += "; " + item;
        }
    }
    return joined;
}

// The redirection target of `location` seen from `base`, as it goes on the wire.
std::optional<std::string> RedirectTarget(const std::string& base, std::string_view location)
{
    const std::optional<std::string> wire = WireUrl(Trimmed(location));
    const UrlPtr url(curl_url());
    if (!wire || !url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, wire->c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    // The fragment is never sent.
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return UrlPart(url.get(), CURLUPART_URL);
}

} // namespace

Transfer::Transfer(const CancelToken& cancel) : easy_(curl_easy_init()), cancel_(cancel)
{
    CURL* h = easy_.get();
    if (h == nullptr) {
        return;
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    if (const ProcessNetwork* network = CurrentNetwork()) {
        if (network->connections && network->connections->Share() != nullptr) {
            curl_easy_setopt(h, CURLOPT_SHARE, network->connections->Share());
        }
        if (!network->extraTrustedPem.empty()) {
            curl_blob blob{const_cast<char*>(network->extraTrustedPem.data()), network->extraTrustedPem.size(),
                           CURL_BLOB_COPY};
            curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
}

void Transfer::AddHeader(std::string_view name, std::string_view value)
{
    if (name.empty() || HasLineBreakOrNul(name) || HasLineBreakOrNul(value)) {
        return;
    }
    headers_.emplace_back(name, value);
}

void Transfer::Append(curl_slist*& list, const std::string& line)
{
    // On failure curl leaves the list as it was; on success the head stays the same or is new.
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) {
        list = grown;
    }
}

void Transfer::AddHeaderLine(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    AddHeader(line.substr(0, colon), value);
}

void Transfer::SetMethod(std::string_view method, std::string_view body)
{
    CURL* h = easy_.get();
    method_ = std::string(method);
    if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L); // a HEAD answer has no body to wait for
    } else if (method == "GET" && body.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : body.data());
        if (method != "POST") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_.c_str()); // curl copies the text
        }
    }
}

void Transfer::SetLimits(const TransferLimits& limits)
{
    limits_ = {.connectMs = ScaledLimitMs(limits.connectMs),
               .sendIdleMs = ScaledLimitMs(limits.sendIdleMs),
               .receiveIdleMs = ScaledLimitMs(limits.receiveIdleMs)};
    // curl's connect time-out covers name resolution and connection; its 0 would mean 300 s.
    constexpr long kNoLimitMs = 0x7FFFFFFF;
    curl_easy_setopt(easy_.get(), CURLOPT_CONNECTTIMEOUT_MS, limits_.connectMs > 0 ? limits_.connectMs : kNoLimitMs);
}

void Transfer::SetProxy(const std::string& proxy, const std::string& user, const std::string& password)
{
    if (proxy.empty()) {
        return;
    }
    environmentProxy_ = false;
    CURL* h = easy_.get();
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (!user.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, user.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, password.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
}

void Transfer::SetServerCredentials(const std::string& user, const std::string& password)
{
    serverUser_ = user;
    serverPassword_ = password;
}

void Transfer::PrepareHop(const std::string& url, bool firstHop)
{
    CURL* h = easy_.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    const bool firstOrigin = OriginOf(url) == firstOrigin_;
    const std::string hopCookies = HopCookies(url);

    curl_slist* list = nullptr;
    bool cookieSent = false;
    for (const auto& [name, value] : headers_) {
        std::string sent = value;
        if (SameName(name, "Referer")) {
            if (!firstHop) {
                const std::optional<std::string> referrer = ReferrerAfterRedirect(CleanReferrer(value), url);
                if (!referrer) {
                    continue;
                }
                sent = *referrer;
            } else {
                sent = CleanReferrer(value);
            }
        } else if (SameName(name, "Cookie") || SameName(name, "Authorization")) {
            if (!firstOrigin) {
                continue;
            }
            if (SameName(name, "Cookie") && !hopCookies.empty()) {
                sent = WithHopCookies(hopCookies, value);
                cookieSent = true;
            }
        }
        // curl drops a header written "Name:" with nothing after it; "Name;" sends it empty.
        Append(list, name + (sent.empty() ? ";" : ": ") + sent);
    }
    if (!cookieSent && !hopCookies.empty()) {
        Append(list, "Cookie: " + hopCookies);
    }
    // A body never waits for a 100-continue answer.
    Append(list, "Expect:");
    hopHeaders_.reset(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

    if (!serverUser_.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, firstOrigin ? serverUser_.c_str() : nullptr);
        curl_easy_setopt(h, CURLOPT_PASSWORD, firstOrigin ? serverPassword_.c_str() : nullptr);
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (environmentProxy_) {
        const EnvironmentProxy proxy = ProxyFromEnvironment(IsHttps(url) ? "https" : "http");
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.proxy.c_str());
        curl_easy_setopt(h, CURLOPT_NOPROXY, proxy.noProxy.c_str());
    }
}

void Transfer::KeepHopCookies(const std::string& url)
{
    const std::string host = HostOf(url);
    auto jar = std::find_if(hopCookies_.begin(), hopCookies_.end(), [&](const auto& e) { return e.first == host; });
    if (jar == hopCookies_.end()) {
        hopCookies_.emplace_back(host, std::vector<std::string>{});
        jar = std::prev(hopCookies_.end());
    }
    for (const std::string& line : headerLines_) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !SameName(Trimmed(line.substr(0, colon)), "Set-Cookie")) {
            continue;
        }
        const std::string item = Trimmed(line.substr(colon + 1, line.find(';', colon) - colon - 1));
        const std::size_t eq = item.find('=');
        if (item.empty() || eq == std::string::npos) {
            continue;
        }
        const std::string name = item.substr(0, eq + 1);
        std::erase_if(jar->second, [&](const std::string& kept) { return kept.rfind(name, 0) == 0; });
        // "name=deleted" takes the cookie away, as the merge into the caller's text does.
        if (item.substr(eq + 1) != "deleted") {
            jar->second.push_back(item);
        }
    }
}

std::string Transfer::HopCookies(const std::string& url) const
{
    const std::string host = HostOf(url);
    std::string joined;
    for (const auto& [jarHost, items] : hopCookies_) {
        if (jarHost != host) {
            continue;
        }
        for (const std::string& item : items) {
            joined += joined.empty() ? "" : "; ";
            joined += item;
        }
    }
    return joined;
}

std::optional<FailureReason> Transfer::Follow(std::string& url, std::string& detail)
{
    const long status = Status();
    const std::optional<std::string> target = RedirectTarget(url, LocationOf(headerLines_).value_or(""));
    if (!target) {
        return FailureReason::BadAddress;
    }
    if (!HasWebScheme(*target)) {
        url = *target; // the report names the address refused
        return FailureReason::Scheme;
    }
    if (IsHttps(url) && !IsHttps(*target)) {
        detail = "https to http, to " + ReportedAddress(*target);
        return FailureReason::RedirectRefused;
    }
    if (redirectHeads_.size() >= static_cast<std::size_t>(kMaxRedirects)) {
        return FailureReason::Redirects;
    }
    if (carryCookies_) {
        KeepHopCookies(url);
    }
    redirectHeads_.push_back(headerLines_);
    // As browsers do: 303 turns anything but HEAD into GET, 301 and 302 turn POST into GET.
    if ((status == 303 && method_ != "HEAD") || ((status == 301 || status == 302) && method_ == "POST")) {
        CURL* h = easy_.get();
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        method_ = "GET";
    }
    url = *target;
    return std::nullopt;
}

std::optional<FailureReason> Transfer::Perform()
{
    if (!easy_) {
        return FailureReason::Other;
    }
    redirectHeads_.clear();
    hopCookies_.clear();
    currentUrl_ = url_;
    firstOrigin_ = OriginOf(url_);
    std::string detail;
    std::optional<FailureReason> failure;
    CURLcode code = CURLE_OK;

    const ProcessNetwork* network = CurrentNetwork();
    ConnectionCache* cache = network != nullptr ? network->connections.get() : nullptr;
    MultiPtr multi = cache != nullptr ? cache->Take(firstOrigin_) : MultiPtr(curl_multi_init());
    const Clock::time_point started = Clock::now();
    for (bool firstHop = true;; firstHop = false) {
        body_.clear();
        headerLines_.clear();
        headerBytes_ = 0;
        inHead_ = headComplete_ = false;
        capped_ = headerTooLarge_ = idleTimedOut_ = cancelled_ = false;
        connected_ = false;
        lastUp_ = lastDown_ = 0;
        if (deadline_.count() > 0) {
            const auto left = deadline_ - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
            if (left.count() <= 0) {
                failure = FailureReason::TimeOut;
                detail = "overall deadline passed";
                break;
            }
            curl_easy_setopt(easy_.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        }
        PrepareHop(currentUrl_, firstHop);
        code = multi ? Run(multi.get()) : CURLE_FAILED_INIT;
        if (code != CURLE_OK) {
            failure = Classify(code);
            detail = curl_easy_strerror(code);
            break;
        }
        // A redirection status without a Location is the answer itself, as in a browser.
        if (!follow_ || !IsRedirection(Status()) || !LocationOf(headerLines_)) {
            break;
        }
        failure = Follow(currentUrl_, detail);
        if (failure) {
            // A redirection that led nowhere is no answer: neither its head nor its body is one.
            body_.clear();
            headComplete_ = false;
            break;
        }
    }
    if (cache != nullptr) {
        cache->GiveBack(firstOrigin_, std::move(multi));
    }
    Report(code, failure, detail);
    return failure;
}

void Transfer::Report(CURLcode, const std::optional<FailureReason>& failure, const std::string& detail) const
{
    const long status = Status();
    if (!failure && status < 400) {
        return;
    }
    ReportFailure({.reason = failure.value_or(FailureReason::Status),
                   .address = ReportedAddress(currentUrl_),
                   .status = status,
                   .detail = failure ? detail : ""});
}

CURLcode Transfer::Run(CURLM* multi)
{
    if (curl_multi_add_handle(multi, easy_.get()) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    // The multi loop wakes at least this often, so the idle timer and the cancel token in the
    // progress callback are looked at in time even when no byte moves.
    constexpr int kWakeMs = 50;
    int running = 1;
    while (curl_multi_perform(multi, &running) == CURLM_OK && running > 0) {
        if (curl_multi_poll(multi, nullptr, 0, kWakeMs, nullptr) != CURLM_OK) {
            break;
        }
    }
    CURLcode code = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_.get()) {
            code = message->data.result;
        }
    }
    curl_multi_remove_handle(multi, easy_.get());
    return code;
}

FailureReason Transfer::Classify(CURLcode code) const
{
    if (capped_ || headerTooLarge_) {
        return FailureReason::TooLarge;
    }
    if (idleTimedOut_) {
        return FailureReason::TimeOut;
    }
    if (cancelled_) {
        return FailureReason::Cancelled;
    }
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return FailureReason::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FailureReason::Resolve;
    case CURLE_URL_MALFORMAT:
        return FailureReason::BadAddress;
    case CURLE_OPERATION_TIMEDOUT:
        return FailureReason::TimeOut;
    case CURLE_PEER_FAILED_VERIFICATION:
        return FailureReason::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return FailureReason::Tls;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return FailureReason::CutOff;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return FailureReason::Scheme;
    case CURLE_TOO_MANY_REDIRECTS:
        return FailureReason::Redirects;
    default:
        return FailureReason::Other;
    }
}

long Transfer::Status() const
{
    long status = 0;
    if (easy_ && curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        status = 0;
    }
    return status;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto& t = *static_cast<Transfer*>(self);
    t.Touch();
    const size_t n = size * count;
    const size_t room = kMaxBodyBytes - std::min(kMaxBodyBytes, t.body_.size());
    const size_t take = std::min(n, room);
    t.body_.insert(t.body_.end(), data, data + take);
    if (take < n) {
        t.capped_ = true;
        return 0; // stops the transfer; what fits the cap is kept
    }
    return n;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto& t = *static_cast<Transfer*>(self);
    t.Touch();
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    // Only a status line starts a response (a redirection's next one, the answer after 100);
    // lines after a blank one are trailers and never replace the head.
    if (line.rfind("HTTP/", 0) == 0) {
        t.headerLines_.clear();
        t.headerBytes_ = 0;
        t.inHead_ = true;
        t.headComplete_ = false;
    } else if (line.empty()) {
        t.headComplete_ = t.headComplete_ || t.inHead_;
        t.inHead_ = false;
        return n;
    } else if (!t.inHead_) {
        return n;
    }
    t.headerBytes_ += n;
    if (t.headerBytes_ > kMaxHeaderBytes) {
        t.headerTooLarge_ = true;
        return 0;
    }
    t.headerLines_.push_back(std::move(line));
    return n;
}

int Transfer::OnConnected(void* self, char*, char*, int, int)
{
    auto& t = *static_cast<Transfer*>(self);
    t.connected_ = true;
    t.Touch();
    return CURL_PREREQFUNC_OK;
}

int Transfer::OnProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
{
    auto& t = *static_cast<Transfer*>(self);
    if (t.cancel_.Cancelled()) {
        t.cancelled_ = true;
        return 1;
    }
    if (!t.connected_) {
        return 0; // the connect time-out holds until then
    }
    if (downloaded != t.lastDown_ || uploaded != t.lastUp_) {
        t.lastDown_ = downloaded;
        t.lastUp_ = uploaded;
        t.Touch();
    }
    const bool sending = uploadTotal > 0 && uploaded < uploadTotal;
    const long limitMs = sending ? t.limits_.sendIdleMs : t.limits_.receiveIdleMs;
    if (limitMs > 0 && Clock::now() - t.lastActivity_ >= std::chrono::milliseconds(limitMs)) {
        t.idleTimedOut_ = true;
        return 1;
    }
    return 0;
}

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags)
{
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) {
        return {};
    }
    std::string text(raw);
    curl_free(raw);
    return text;
}

bool HasWebScheme(std::string_view url)
{
    auto startsWith = [&](std::string_view prefix) {
        return url.size() >= prefix.size() && text::EqualsIgnoringCase(url.substr(0, prefix.size()), prefix);
    };
    return startsWith("http://") || startsWith("https://");
}

std::string EscapeUrl(std::string_view url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        const bool keptEscape = c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2]);
        const bool unsafe =
            c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr || (c == '%' && !keptEscape);
        if (unsafe) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace web::detail

namespace web::detail {

std::optional<std::string> WireUrl(std::string_view utf8Url)
{
    const std::optional<std::string> ascii = WithAsciiHost(utf8Url);
    if (!ascii) {
        return std::nullopt;
    }
    return EscapeUrl(*ascii);
}

bool HasLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace web::detail
