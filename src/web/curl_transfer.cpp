#include "web/curl_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "web/time_limit_scale.h"
#include "web/transfer_limits.h"

namespace web::detail {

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
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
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
}

void Transfer::AddHeader(std::string_view name, std::string_view value)
{
    // curl drops a header written "Name:" with nothing after it; "Name;" sends it empty.
    std::string line(name);
    line += value.empty() ? ";" : ": ";
    line += value;
    Append(line);
}

void Transfer::Append(const std::string& line)
{
    // On failure curl leaves the list as it was; on success the head stays the same or is new.
    if (curl_slist* grown = curl_slist_append(headers_.get(), line.c_str())) {
        (void)headers_.release();
        headers_.reset(grown);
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
    if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L); // a HEAD answer has no body to wait for
    } else if (method == "GET" && body.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : body.data());
        if (method != "POST") {
            const std::string verb(method);
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str()); // curl copies the text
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
    CURL* h = easy_.get();
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (!user.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, user.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, password.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
}

std::optional<FailureReason> Transfer::Perform()
{
    if (!easy_) {
        return FailureReason::Other;
    }
    // A body never waits for a 100-continue answer.
    Append("Expect:");
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headers_.get());
    body_.clear();
    headerLines_.clear();
    headerBytes_ = 0;
    inHead_ = headComplete_ = false;
    capped_ = headerTooLarge_ = idleTimedOut_ = cancelled_ = false;
    connected_ = false;
    lastUp_ = lastDown_ = 0;
    const CURLcode code = Run();
    const std::optional<FailureReason> failure =
        code == CURLE_OK ? std::nullopt : std::optional<FailureReason>(Classify(code));
    Report(code, failure);
    return failure;
}

void Transfer::Report(CURLcode code, const std::optional<FailureReason>& failure) const
{
    const long status = Status();
    if (!failure && status < 400) {
        return;
    }
    char* effective = nullptr;
    curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &effective);
    ReportFailure({.reason = failure.value_or(FailureReason::Status),
                   .address = ReportedAddress(effective != nullptr ? effective : ""),
                   .status = status,
                   .detail = failure ? curl_easy_strerror(code) : ""});
}

CURLcode Transfer::Run()
{
    struct MultiCleanup
    {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    const std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy_.get()) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    // The multi loop wakes at least this often, so the idle timer and the cancel token in the
    // progress callback are looked at in time even when no byte moves.
    constexpr int kWakeMs = 50;
    int running = 1;
    while (curl_multi_perform(multi.get(), &running) == CURLM_OK && running > 0) {
        if (curl_multi_poll(multi.get(), nullptr, 0, kWakeMs, nullptr) != CURLM_OK) {
            break;
        }
    }
    CURLcode code = CURLE_FAILED_INIT;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy_.get()) {
            code = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), easy_.get());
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
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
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

bool HasWebScheme(std::string_view url)
{
    auto startsWith = [&](std::string_view prefix) {
        return url.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), url.begin(), [](char p, char c) {
                   return p == std::tolower(static_cast<unsigned char>(c));
               });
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
