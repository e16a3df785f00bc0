#include "json_value.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>

#include "json_arena.h"
#include "json_member_index.h"

namespace textaccess::json {
bool Value::Consistent() const
{
    if (!IsContainer()) {
        return false;
    }
    if (storage == nullptr) {
        return size == 0;
    }
    const bool index = storage->index == nullptr || (kind == Kind::Object && storage->index->Size() == size);
    return size <= storage->capacity && index;
}

void Value::Reserve(Arena& arena, std::size_t capacity)
{
    assert(Consistent() && capacity <= UINT32_MAX);
    if (capacity <= Capacity()) {
        return;
    }
    const std::size_t keyBytes = kind == Kind::Object ? capacity * sizeof(std::string_view) : 0;
    void* block = arena.Allocate(sizeof(Storage) + capacity * sizeof(Value*) + keyBytes, alignof(Storage));
    auto* grown = new (block) Storage{static_cast<std::uint32_t>(capacity), nullptr};
    auto* items = reinterpret_cast<Value**>(grown + 1);
    if (storage != nullptr) {
        std::copy_n(Items(), size, items);
        grown->index = storage->index;
        if (kind == Kind::Object) {
            std::uninitialized_copy_n(Keys(), size, reinterpret_cast<std::string_view*>(items + capacity));
        }
    }
    storage = grown;
    assert(Consistent());
}

void Value::Push(Arena& arena, Value* item)
{
    assert(kind == Kind::Array);
    if (size == Capacity()) {
        Reserve(arena, std::max<std::size_t>(4, Capacity() * 2));
    }
    Items()[size++] = item;
}

void Value::Resize(Arena& arena, std::size_t newSize)
{
    assert(kind == Kind::Array);
    if (newSize > Capacity()) {
        Reserve(arena, std::max(newSize, Capacity() * 2));
    }
    if (newSize > size) {
        std::fill(Items() + size, Items() + newSize, nullptr);
    }
    size = static_cast<std::uint32_t>(newSize);
}

void Value::Erase(std::size_t i)
{
    assert(kind == Kind::Array && i < size);
    std::copy(Items() + i + 1, Items() + size, Items() + i);
    --size;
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
    if (storage == nullptr) {
        return nullptr;
    }
    if (storage->index != nullptr) {
        const std::int64_t at = storage->index->Find(Keys(), key);
        return at < 0 ? nullptr : Items()[at];
    }
    const std::string_view* keys = Keys();
    for (std::size_t i = 0; i < size; ++i) {
        if (SameKey(keys[i], key)) {
            return Items()[i];
        }
    }
    return nullptr;
}

void Value::SetMember(Arena& arena, std::string_view key, Value* value)
{
    assert(kind == Kind::Object);
    if (storage != nullptr && storage->index != nullptr) {
        if (size == Capacity()) {
            Reserve(arena, Capacity() * 2);
        }
        // The name goes where a new member's would; the index finds an earlier one or takes it.
        Keys()[size] = key;
        const std::int64_t at = MemberIndex::FindOrAdd(storage->index, arena, Keys(), size);
        if (at >= 0) {
            Items()[at] = value;
        } else {
            Items()[size++] = value;
        }
        assert(Consistent());
        return;
    }
    if (storage != nullptr) {
        const std::string_view* keys = Keys();
        for (std::size_t i = 0; i < size; ++i) {
            if (SameKey(keys[i], key)) {
                Items()[i] = value;
                return;
            }
        }
    }
    AppendMember(arena, key, value);
}

void Value::AppendMember(Arena& arena, std::string_view key, Value* value)
{
    assert(kind == Kind::Object && Member(key) == nullptr);
    if (size == Capacity()) {
        Reserve(arena, std::max<std::size_t>(4, Capacity() * 2));
    }
    Keys()[size] = key;
    Items()[size] = value;
    if (storage->index != nullptr) {
        storage->index = storage->index->Add(arena, Keys(), size);
    }
    ++size;
    if (storage->index == nullptr && size >= kIndexThreshold) {
        // Sized for the room reserved: an object read from a text knows its members up front.
        storage->index = MemberIndex::Build(arena, Keys(), size, storage->capacity);
    }
    assert(Consistent());
}

void Value::IndexMembers(Arena& arena)
{
    assert(kind == Kind::Object && (storage == nullptr || storage->index == nullptr));
    if (size == 0) {
        return;
    }
    if (size >= kIndexThreshold) {
        storage->index = MemberIndex::BuildAtOnce(arena, Keys(), size);
        if (storage->index != nullptr) {
            return;
        }
    }
    // Names repeat (or too few for an index): each kept at its first place with its last value.
    const std::uint32_t count = size;
    size = 0;
    for (std::uint32_t from = 0; from < count; ++from) {
        const std::string_view key = Keys()[from];
        Value* value = Items()[from];
        SetMember(arena, key, value);
    }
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
