#pragma once

#include <cassert>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The document tree behind JsonDocument. Every node, string and container of a tree lives in the
// tree's Arena and is released with it in one piece: loading an answer costs no allocation per value
// and dropping it no walk over the tree, however deep. Strings and member names are WTF-8: UTF-8 in
// which a lone surrogate (from a "\ud800" escape) keeps its own three-byte form.
namespace textaccess::json {

enum class Kind : std::uint8_t { Undefined, Null, False, True, Number, String, Array, Object };

class Arena;

struct Value
{
    explicit Value(Kind k) : kind(k), children{} {}

    std::size_t Size() const { return children.size; }
    // Element or member value i; a null element is a hole in an array.
    Value*& Item(std::size_t i) const
    {
        assert(IsContainer() && i < children.size);
        return children.items[i];
    }
    std::string_view Key(std::size_t i) const
    {
        assert(kind == Kind::Object && i < children.size);
        return children.keys[i];
    }
    bool IsContainer() const { return kind == Kind::Array || kind == Kind::Object; }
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

    struct Children {
        Value** items;
        // Member names parallel to `items`, objects only.
        std::string_view* keys;
        // Built once an object grows large, so that member lookup and insertion stay O(1).
        std::pmr::unordered_map<std::string_view, std::uint32_t>* index;
        std::uint32_t size;
        std::uint32_t capacity;
    };

    Kind kind;
    // Which member holds follows from the kind; a node is small, as an answer has many of them.
    union {
        double number;
        // Arena bytes; strings never change once made.
        std::string_view string;
        Children children;
    };
};

// Number of UTF-16 code units of a WTF-8 string.
std::size_t Utf16Length(std::string_view wtf8);

} // namespace textaccess::json
