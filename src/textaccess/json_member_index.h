#pragma once

#include <cstdint>
#include <string_view>

namespace textaccess::json {

class Arena;

// The member positions of a large object by name: an open-addressing table in the tree's arena,
// one 8-byte slot per position (a part of the name's hash and the position), at most half full,
// so that lookup and insertion cost the same however many members the object holds. The names
// stay in the object's own key array.
class MemberIndex
{
public:
    // Indexes keys[0..count), with room for `room` positions before the table must grow.
    static MemberIndex* Build(Arena& arena, const std::string_view* keys, std::uint32_t count, std::uint32_t room);

    // Indexes keys[0..count) in one go, the table filled region by region so that its writes stay
    // in cache however large it is; nullptr, with nothing kept, when a name repeats.
    static MemberIndex* BuildAtOnce(Arena& arena, const std::string_view* keys, std::uint32_t count);

    // The position of the member named `key`, or -1.
    std::int64_t Find(const std::string_view* keys, std::string_view key) const;
    // Adds position `at`, whose name keys[at] the index does not hold yet; the index to keep, a larger
    // one once this one is half full.
    MemberIndex* Add(Arena& arena, const std::string_view* keys, std::uint32_t at);

    // Looks keys[at] up among the positions before it: the position holding that name, or -1 after
    // adding `at` itself (`index` may then be replaced by a larger one). One probe for both.
    static std::int64_t FindOrAdd(MemberIndex*& index, Arena& arena, const std::string_view* keys, std::uint32_t at);

    std::uint32_t Size() const { return used_; }

private:
    MemberIndex(std::uint32_t mask) : mask_(mask) {}
    std::uint64_t* Slots() { return reinterpret_cast<std::uint64_t*>(this + 1); }
    const std::uint64_t* Slots() const { return reinterpret_cast<const std::uint64_t*>(this + 1); }
    void Insert(std::uint64_t hash, std::uint32_t at);

    std::uint32_t mask_;
    std::uint32_t used_ = 0;
};

} // namespace textaccess::json
