#include "regex_code_cache.h"

#include <algorithm>

namespace textaccess {
namespace {

constexpr std::size_t kMaxEntries = 16;

} // namespace

std::shared_ptr<const CompiledPattern> CompiledPatternCache::Find(const CompileKey& key)
{
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (found == entries_.end()) {
        return nullptr;
    }
    std::rotate(entries_.begin(), found, found + 1);
    return entries_.front().compiled;
}

void CompiledPatternCache::Add(CompileKey key, std::shared_ptr<const CompiledPattern> compiled)
{
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (found != entries_.end()) {
        entries_.erase(found);
    }
    if (entries_.size() >= kMaxEntries) {
        entries_.pop_back();
    }
    entries_.insert(entries_.begin(), Entry{std::move(key), std::move(compiled)});
}

CompiledPatternCache& SharedPatternCache()
{
    static CompiledPatternCache cache;
    return cache;
}

} // namespace textaccess
