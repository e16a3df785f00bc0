#include "json_read_cache.h"

#include <algorithm>
#include <cstring>

namespace textaccess::json {
namespace {

// The length of the longest common start of a and b, eight bytes at a time.
std::size_t CommonPrefix(std::string_view a, std::string_view b)
{
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= limit; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            break;
        }
    }
    while (i < limit && a[i] == b[i]) {
        ++i;
    }
    return i;
}

} // namespace

PathReadCache::Start PathReadCache::Begin(std::string_view path, bool firstIsName, std::uint64_t generation)
{
    std::size_t reused = 0;
    // The form of a read changes only whether a path may begin with an index: one whose first
    // step is read the same way walks the same steps.
    if (valid_ && generation_ == generation && firstIsName_ == firstIsName) {
        const std::size_t common = CommonPrefix(path, path_);
        while (reused < ends_.size()) {
            const std::size_t end = ends_[reused];
            if (end > common || (end < path.size() && path[end] != '.' && path[end] != '[')) {
                break;
            }
            ++reused;
        }
    }
    valid_ = false;
    ends_.resize(reused);
    after_.resize(reused);
    if (reused == 0) {
        return {};
    }
    return {reused, ends_.back(), after_.back()};
}

void PathReadCache::Walked(std::size_t end, const Resolved& at)
{
    ends_.push_back(end);
    after_.push_back(at);
}

void PathReadCache::Finish(std::string_view path, bool firstIsName, std::uint64_t generation)
{
    path_.assign(path);
    firstIsName_ = firstIsName;
    generation_ = generation;
    valid_ = true;
}

void PathReadCache::Invalidate()
{
    valid_ = false;
}

} // namespace textaccess::json
