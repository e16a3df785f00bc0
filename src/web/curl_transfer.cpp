#include "web/curl_transfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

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
    CURL* h = easy_.get();
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
    if (limits.stallSeconds > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.totalSeconds);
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

CURLcode Transfer::Perform()
{
    if (!easy_) {
        return CURLE_FAILED_INIT;
    }
    // A body never waits for a 100-continue answer.
    Append("Expect:");
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headers_.get());
    body_.clear();
    headerLines_.clear();
    capped_ = false;
    newResponse_ = true;
    return curl_easy_perform(easy_.get());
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
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (line.empty()) {
        t.newResponse_ = true; // the next line starts the next response (redirection, 100)
        return n;
    }
    if (t.newResponse_) {
        t.headerLines_.clear();
        t.newResponse_ = false;
    }
    t.headerLines_.push_back(std::move(line));
    return n;
}

int Transfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(self)->cancel_.Cancelled() ? 1 : 0;
}

bool HasWebScheme(std::string_view url)
{
    auto startsWith = [&](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char p, char c) {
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
        const bool unsafe = c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr ||
                            (c == '%' && !keptEscape);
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
