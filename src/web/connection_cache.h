#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What transfers keep for the ones after them: open connections, DNS answers and TLS sessions,
// nothing else. Connections live in multi handles, each lent to one transfer at a time and
// given back with its idle connections (libcurl cannot share one connection cache between
// threads safely); DNS answers and TLS sessions sit in one locked share handle.
namespace web::detail {

struct MultiCleanup
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiCleanup>;

class ConnectionCache
{
public:
    ConnectionCache();
    ~ConnectionCache();
    ConnectionCache(const ConnectionCache&) = delete;
    ConnectionCache& operator=(const ConnectionCache&) = delete;

    CURLSH* Share() const { return share_; }
    // A multi handle that last served `origin`, else a new one.
    MultiPtr Take(const std::string& origin);
    void GiveBack(const std::string& origin, MultiPtr multi);

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void Unlock(CURL*, curl_lock_data data, void* self);

    struct Idle
    {
        std::string origin;
        MultiPtr multi;
    };

    CURLSH* share_;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
    std::mutex idleMutex_;
    std::vector<Idle> idle_; // oldest first
};

// What the live CurlGlobal set up for every transfer of the process.
struct ProcessNetwork
{
    std::unique_ptr<ConnectionCache> connections; // null: every transfer starts afresh
    std::string extraTrustedPem;                  // certificates trusted besides the system's
};

// The network of the CurlGlobal that lives, or null.
const ProcessNetwork* CurrentNetwork();
void InstallNetwork(const ProcessNetwork* network);

} // namespace web::detail
