#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json_document.h"

namespace textaccess::json {

// The steps of the last path read and what each resolved to. Reads come in runs over one prefix
// ("result.list[7]." and three members, or one path read as a kind and then as text): the steps
// a path shares with the last one read, of whatever form, are not walked again while the tree is
// unchanged.
class PathReadCache
{
public:
    using Resolved = JsonDocument::Resolved;

    // Where the walk of `path` may begin: after `steps` steps already walked, which end at `end` in
    // the path and reached `at`. From here on the cache holds those steps only.
    struct Start
    {
        std::size_t steps = 0;
        std::size_t end = 0;
        Resolved at;
    };
    // `firstIsName`: the path's first step is a name (an index begins only a text target's path).
    Start Begin(std::string_view path, bool firstIsName, std::uint64_t generation);
    // One more step walked, ending at `end` in the path.
    void Walked(std::size_t end, const Resolved& at);
    // The whole path has been walked; the next read may reuse it.
    void Finish(std::string_view path, bool firstIsName, std::uint64_t generation);
    void Invalidate();

private:
    bool valid_ = false;
    bool firstIsName_ = true;
    std::uint64_t generation_ = 0;
    std::string path_;
    // Where each step ends in `path_`, and the value it reached.
    std::vector<std::size_t> ends_;
    std::vector<Resolved> after_;
};

} // namespace textaccess::json
