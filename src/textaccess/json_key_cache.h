#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "json_arena.h"

namespace textaccess::json {

// Member names repeat from object to object: each distinct name is copied once, and objects of
// one shape share their names' bytes, which also keeps later lookups in cache.
class KeyCache
{
public:
    explicit KeyCache(Arena& arena) : arena_(arena) {}

    std::string_view Intern(std::string_view key) { return InternInSlot(key).key; }

    struct Interned
    {
        std::string_view key;
        // Which of the 64 slots holds the name; equal names always share one. kSlots when none does.
        std::size_t slot;
    };

    Interned InternInSlot(std::string_view key)
    {
        if (key.empty() || key.size() > kMaxKey) {
            return {arena_.Copy(key), kSlots};
        }
        const std::size_t slot = (key.size() * 31 + static_cast<unsigned char>(key.front()) * 7 +
                                  static_cast<unsigned char>(key.back())) % kSlots;
        std::string_view& cached = slots_[slot];
        if (cached.size() != key.size() || std::memcmp(cached.data(), key.data(), key.size()) != 0) {
            cached = arena_.Copy(key);
        }
        return {cached, slot};
    }

    static constexpr std::size_t kSlots = 64;

private:
    static constexpr std::size_t kMaxKey = 32;
    Arena& arena_;
    std::string_view slots_[kSlots]{};
};

} // namespace textaccess::json
