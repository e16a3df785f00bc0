#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The document tree behind JsonDocument. Every node, string and container of a tree lives in the
// tree's Arena and is released with it in one piece: loading an answer costs no allocation per value
// and dropping it no walk over the tree, however deep. Strings and member names are WTF-8: UTF-8 in
// which a lone surrogate (from a "\ud800" escape) keeps its own three-byte form.
namespace textaccess::json {

enum class Kind : std::uint8_t { Undefined, Null, False, True, Number, String, Array, Object };

class Arena;
class MemberIndex;

// One node: 16 bytes, as an answer has millions of them at worst and its memory is bounded.
struct Value
{
    explicit Value(Kind k) : kind(k), size(0), storage(nullptr) {}

    bool IsContainer() const { return kind == Kind::Array || kind == Kind::Object; }

    // Strings.
    std::string_view String() const
    {
        assert(kind == Kind::String);
        return {chars, size};
    }

    // Containers: elements, or members in document order.
    std::size_t Size() const { return size; }
    // Element or member value i; a null element is a hole in an array.
    Value*& Item(std::size_t i) const
    {
        assert(IsContainer() && i < size);
        return Items()[i];
    }
    std::string_view Key(std::size_t i) const
    {
        assert(kind == Kind::Object && i < size);
        return Keys()[i];
    }
    // The container's bookkeeping agrees with itself; for debug assertions.
    bool Consistent() const;

    // Arrays.
    void Reserve(Arena& arena, std::size_t capacity);
    void Push(Arena& arena, Value* item);
    void Resize(Arena& arena, std::size_t size);
    void Erase(std::size_t i);

    // Objects: the member's value, nullptr when there is no such member.
    Value* Member(std::string_view key) const;
    // A repeated name keeps its first position and takes the new value. The key must live in the arena.
    void SetMember(Arena& arena, std::string_view key, Value* value);
    // A member whose name the object does not hold yet.
    void AppendMember(Arena& arena, std::string_view key, Value* value);
    // The same, inline where room was reserved and no index is due: the parse's common case.
    void AppendMemberFast(Arena& arena, std::string_view key, Value* value)
    {
        if (storage != nullptr && size < storage->capacity && size + 1 < kIndexThreshold) {
            Keys()[size] = key;
            Items()[size++] = value;
        } else {
            AppendMember(arena, key, value);
        }
    }
    void PushFast(Arena& arena, Value* item)
    {
        if (storage != nullptr && size < storage->capacity) {
            Items()[size++] = item;
        } else {
            Push(arena, item);
        }
    }

    // Members of an object read from a text, whose names may repeat: stored as they come, in the
    // room reserved, and indexed (a repeated name then keeping its first place and last value) by
    // IndexMembers once all are in.
    void AppendUnindexed(std::string_view key, Value* value)
    {
        assert(kind == Kind::Object && storage != nullptr && size < storage->capacity && storage->index == nullptr);
        Keys()[size] = key;
        Items()[size++] = value;
    }
    void IndexMembers(Arena& arena);

    // Objects of this many members get an index.
    static constexpr std::size_t kIndexThreshold = 16;

    // A container's storage: this header, then `capacity` item pointers, then (objects) as many keys.
    struct Storage
    {
        std::uint32_t capacity;
        // Built once an object grows large, so that member lookup and insertion stay O(1).
        MemberIndex* index;
    };

    Kind kind;
    // Bytes of a string; elements or members of a container.
    std::uint32_t size;
    union {
        double number;
        // Arena bytes; strings never change once made.
        const char* chars;
        Storage* storage;
    };

private:
    std::size_t Capacity() const { return storage != nullptr ? storage->capacity : 0; }
    Value** Items() const { return reinterpret_cast<Value**>(storage + 1); }
    std::string_view* Keys() const { return reinterpret_cast<std::string_view*>(Items() + storage->capacity); }
};

static_assert(sizeof(Value) == 16);

// Number of UTF-16 code units of a WTF-8 string.
std::size_t Utf16Length(std::string_view wtf8);

} // namespace textaccess::json
