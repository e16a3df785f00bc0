#include "json_value.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>

#include "json_arena.h"

namespace textaccess::json {
namespace {

constexpr std::size_t kIndexThreshold = 16;

} // namespace

bool Value::Consistent() const
{
    if (!IsContainer()) {
        return false;
    }
    const Children& c = children;
    const bool storage = c.capacity == 0 || (c.items != nullptr && (kind == Kind::Array || c.keys != nullptr));
    const bool index = c.index == nullptr || (kind == Kind::Object && c.index->size() == c.size);
    return c.size <= c.capacity && storage && index;
}

void Value::Reserve(Arena& arena, std::size_t capacity)
{
    assert(Consistent() && capacity <= UINT32_MAX);
    if (capacity <= children.capacity) {
        return;
    }
    auto* items = static_cast<Value**>(arena.Allocate(capacity * sizeof(Value*), alignof(Value*)));
    std::copy_n(children.items, children.size, items);
    children.items = items;
    if (kind == Kind::Object) {
        auto* keys = static_cast<std::string_view*>(
            arena.Allocate(capacity * sizeof(std::string_view), alignof(std::string_view)));
        std::uninitialized_copy_n(children.keys, children.size, keys);
        children.keys = keys;
    }
    children.capacity = static_cast<std::uint32_t>(capacity);
    assert(Consistent());
}

void Value::Push(Arena& arena, Value* item)
{
    assert(kind == Kind::Array);
    if (children.size == children.capacity) {
        Reserve(arena, std::max<std::size_t>(4, std::size_t{children.capacity} * 2));
    }
    children.items[children.size++] = item;
}

void Value::Resize(Arena& arena, std::size_t size)
{
    assert(kind == Kind::Array);
    if (size > children.capacity) {
        Reserve(arena, std::max(size, std::size_t{children.capacity} * 2));
    }
    std::fill(children.items + std::min<std::size_t>(children.size, size), children.items + size, nullptr);
    children.size = static_cast<std::uint32_t>(size);
}

void Value::Erase(std::size_t i)
{
    assert(kind == Kind::Array && i < children.size);
    std::copy(children.items + i + 1, children.items + children.size, children.items + i);
    --children.size;
}

namespace {

// Member names are short and mostly differ in length or first byte; this spares a library call.
inline bool SameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

Value* Value::Member(std::string_view key) const
{
    if (children.index != nullptr) {
        const auto it = children.index->find(key);
        return it == children.index->end() ? nullptr : children.items[it->second];
    }
    for (std::size_t i = 0; i < children.size; ++i) {
        if (SameKey(children.keys[i], key)) {
            return children.items[i];
        }
    }
    return nullptr;
}

void Value::SetMember(Arena& arena, std::string_view key, Value* value)
{
    if (children.index != nullptr) {
        const auto it = children.index->find(key);
        if (it != children.index->end()) {
            children.items[it->second] = value;
            return;
        }
    } else {
        for (std::size_t i = 0; i < children.size; ++i) {
            if (SameKey(children.keys[i], key)) {
                children.items[i] = value;
                return;
            }
        }
    }
    if (children.size == children.capacity) {
        Reserve(arena, std::max<std::size_t>(4, std::size_t{children.capacity} * 2));
    }
    assert(kind == Kind::Object && children.size < children.capacity);
    if (children.index != nullptr) {
        children.index->emplace(key, children.size);
    }
    children.keys[children.size] = key;
    children.items[children.size++] = value;
    if (children.index == nullptr && children.size >= kIndexThreshold) {
        using Index = std::pmr::unordered_map<std::string_view, std::uint32_t>;
        std::pmr::memory_resource* resource = arena.Resource();
        children.index = new (resource->allocate(sizeof(Index), alignof(Index))) Index(resource);
        children.index->reserve(children.size * 2);
        for (std::uint32_t i = 0; i < children.size; ++i) {
            children.index->emplace(children.keys[i], i);
        }
    }
    assert(Consistent());
}

std::size_t Utf16Length(std::string_view wtf8)
{
    std::size_t units = 0;
    for (const char c : wtf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) {
            units += b >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}
} // namespace textaccess::json
