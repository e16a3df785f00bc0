#include "web/connection_cache.h"

#include <algorithm>
#include <atomic>

namespace web::detail {

namespace {

// Idle multi handles kept at most, and connections each keeps open.
constexpr std::size_t kMaxIdleMultis = 8;
constexpr long kConnectionsPerMulti = 4;

std::atomic<const ProcessNetwork*> installedNetwork{nullptr};

} // namespace

ConnectionCache::ConnectionCache() : share_(curl_share_init())
{
    if (share_ == nullptr) {
        return;
    }
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &ConnectionCache::Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &ConnectionCache::Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

ConnectionCache::~ConnectionCache()
{
    idle_.clear();
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
}

void ConnectionCache::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
{
    static_cast<ConnectionCache*>(self)->locks_[data].lock();
}

void ConnectionCache::Unlock(CURL*, curl_lock_data data, void* self)
{
    static_cast<ConnectionCache*>(self)->locks_[data].unlock();
}

MultiPtr ConnectionCache::Take(const std::string& origin)
{
    {
        const std::lock_guard lock(idleMutex_);
        const auto match =
            std::find_if(idle_.rbegin(), idle_.rend(), [&](const Idle& i) { return i.origin == origin; });
        if (match != idle_.rend()) {
            MultiPtr multi = std::move(match->multi);
            idle_.erase(std::next(match).base());
            return multi;
        }
    }
    MultiPtr multi(curl_multi_init());
    if (multi) {
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, kConnectionsPerMulti);
    }
    return multi;
}

void ConnectionCache::GiveBack(const std::string& origin, MultiPtr multi)
{
    if (!multi) {
        return;
    }
    MultiPtr dropped;
    const std::lock_guard lock(idleMutex_);
    idle_.push_back({origin, std::move(multi)});
    if (idle_.size() > kMaxIdleMultis) {
        dropped = std::move(idle_.front().multi); // closed once the lock is released
        idle_.erase(idle_.begin());
    }
}

const ProcessNetwork* CurrentNetwork()
{
    return installedNetwork.load();
}

void InstallNetwork(const ProcessNetwork* network)
{
    installedNetwork.store(network);
}

} // namespace web::detail
