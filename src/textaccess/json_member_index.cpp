#include "json_member_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "json_arena.h"

namespace textaccess::json {
namespace {

// A fast hash of a short name, eight bytes at a time.
std::uint64_t Hash(std::string_view key)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = key.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, key.data() + i, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (i < key.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, key.data() + i, key.size() - i);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    }
    hash *= kMultiplier;
    return hash ^ (hash >> 32);
}

// A slot holds the hash's upper half and the position plus one; 0 is an empty slot.
constexpr std::uint64_t kPositionBits = 0xFFFFFFFFULL;

} // namespace

MemberIndex* MemberIndex::Build(Arena& arena, const std::string_view* keys, std::uint32_t count, std::uint32_t room)
{
    const std::uint64_t slots = std::bit_ceil(std::max<std::uint64_t>(16, 2 * std::uint64_t{std::max(count, room)}));
    void* block = arena.Allocate(sizeof(MemberIndex) + slots * sizeof(std::uint64_t), alignof(MemberIndex));
    auto* index = new (block) MemberIndex(static_cast<std::uint32_t>(slots - 1));
    std::memset(index->Slots(), 0, slots * sizeof(std::uint64_t));
    for (std::uint32_t at = 0; at < count; ++at) {
        index->Insert(Hash(keys[at]), at);
    }
    return index;
}

MemberIndex* MemberIndex::BuildAtOnce(Arena& arena, const std::string_view* keys, std::uint32_t count)
{
    const std::uint64_t slots = std::bit_ceil(std::max<std::uint64_t>(16, 2 * std::uint64_t{count}));
    const int bits = std::countr_zero(slots);
    const int regionBits = std::min(bits, 10);
    // Hash and position of every name, in the order of the table region each begins in.
    std::vector<std::uint64_t> hashes(count);
    std::vector<std::uint32_t> order(count);
    std::vector<std::uint32_t> regionStart((std::size_t{1} << regionBits) + 1, 0);
    const std::size_t scratch = count * (sizeof(std::uint64_t) + sizeof(std::uint32_t));
    arena.Charge(scratch);
    const auto regionOf = [&](std::uint64_t hash) {
        return static_cast<std::size_t>((hash & (slots - 1)) >> (bits - regionBits));
    };
    for (std::uint32_t at = 0; at < count; ++at) {
        hashes[at] = Hash(keys[at]);
        ++regionStart[regionOf(hashes[at]) + 1];
    }
    for (std::size_t r = 1; r < regionStart.size(); ++r) {
        regionStart[r] += regionStart[r - 1];
    }
    for (std::uint32_t at = 0; at < count; ++at) {
        order[regionStart[regionOf(hashes[at])]++] = at;
    }
    void* block = arena.Allocate(sizeof(MemberIndex) + slots * sizeof(std::uint64_t), alignof(MemberIndex));
    auto* index = new (block) MemberIndex(static_cast<std::uint32_t>(slots - 1));
    std::uint64_t* table = index->Slots();
    std::memset(table, 0, slots * sizeof(std::uint64_t));
    bool repeated = false;
    for (const std::uint32_t at : order) {
        const std::uint64_t hash = hashes[at];
        const std::uint64_t tag = hash & ~kPositionBits;
        std::uint64_t i = hash & index->mask_;
        for (; table[i] != 0; i = (i + 1) & index->mask_) {
            if ((table[i] & ~kPositionBits) == tag && keys[(table[i] & kPositionBits) - 1] == keys[at]) {
                repeated = true;
                break;
            }
        }
        if (repeated) {
            break;
        }
        table[i] = tag | (std::uint64_t{at} + 1);
    }
    index->used_ = count;
    arena.Refund(scratch);
    return repeated ? nullptr : index;
}

std::int64_t MemberIndex::Find(const std::string_view* keys, std::string_view key) const
{
    const std::uint64_t hash = Hash(key);
    const std::uint64_t tag = hash & ~kPositionBits;
    const std::uint64_t* slots = Slots();
    for (std::uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
        const std::uint64_t slot = slots[i];
        if (slot == 0) {
            return -1;
        }
        if ((slot & ~kPositionBits) == tag) {
            const std::uint32_t at = static_cast<std::uint32_t>(slot & kPositionBits) - 1;
            if (keys[at] == key) {
                return at;
            }
        }
    }
}

MemberIndex* MemberIndex::Add(Arena& arena, const std::string_view* keys, std::uint32_t at)
{
    if (2 * (std::uint64_t{used_} + 1) > std::uint64_t{mask_} + 1) {
        return Build(arena, keys, at + 1, 2 * (mask_ + 1));
    }
    Insert(Hash(keys[at]), at);
    return this;
}

std::int64_t MemberIndex::FindOrAdd(MemberIndex*& index, Arena& arena, const std::string_view* keys, std::uint32_t at)
{
    if (2 * (std::uint64_t{index->used_} + 1) > std::uint64_t{index->mask_} + 1) {
        const std::int64_t found = index->Find(keys, keys[at]);
        if (found < 0) {
            index = index->Add(arena, keys, at);
        }
        return found;
    }
    const std::string_view key = keys[at];
    const std::uint64_t hash = Hash(key);
    const std::uint64_t tag = hash & ~kPositionBits;
    std::uint64_t* slots = index->Slots();
    std::uint64_t i = hash & index->mask_;
    for (; slots[i] != 0; i = (i + 1) & index->mask_) {
        if ((slots[i] & ~kPositionBits) == tag) {
            const std::uint32_t position = static_cast<std::uint32_t>(slots[i] & kPositionBits) - 1;
            if (keys[position] == key) {
                return position;
            }
        }
    }
    slots[i] = tag | (std::uint64_t{at} + 1);
    ++index->used_;
    return -1;
}

void MemberIndex::Insert(std::uint64_t hash, std::uint32_t at)
{
    std::uint64_t* slots = Slots();
    std::uint64_t i = hash & mask_;
    while (slots[i] != 0) {
        i = (i + 1) & mask_;
    }
    slots[i] = (hash & ~kPositionBits) | (std::uint64_t{at} + 1);
    ++used_;
}

} // namespace textaccess::json
