#pragma once

#include <cstddef>
#include <cstdint>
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

    // Inline: the copy of a parse calls it once per member.
    [[gnu::always_inline]] Interned InternInSlot(std::string_view key)
    {
        if (key.empty() || key.size() > kMaxKey) {
            return {arena_.Copy(key), kSlots};
        }
        const std::size_t slot = SlotOf(key);
        std::string_view& cached = slots_[slot];
        if (!SameShortKey(cached, key)) {
            cached = arena_.Copy(key);
        }
        return {cached, slot};
    }

    static constexpr std::size_t kSlots = 64;
    static constexpr std::size_t kMaxKey = 32;

    // The slot of a name of 1 to kMaxKey bytes: its first two bytes, last byte and length, mixed by a
    // Fibonacci multiplication, so that the dozen names of one shape of object rarely share a slot.
    static std::size_t SlotOf(std::string_view key)
    {
        static_assert(kSlots == 64);
        const auto byte = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(key[i])}; };
        const std::uint32_t bits = byte(0) | (key.size() > 1 ? byte(1) << 8 : 0) | byte(key.size() - 1) << 16 |
                                   static_cast<std::uint32_t>(key.size()) << 24;
        return (bits * 0x9E3779B1u) >> 26;
    }

    // Equal bytes, for names of at most kMaxKey bytes: eight at a time, without a library call.
    static bool SameShortKey(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size()) {
            return false;
        }
        std::size_t i = 0;
        for (; i + 8 <= a.size(); i += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y) {
                return false;
            }
        }
        for (; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

private:
    Arena& arena_;
    std::string_view slots_[kSlots]{};
};

} // namespace textaccess::json
