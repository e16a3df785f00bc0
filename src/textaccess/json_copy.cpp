#include "json_copy.h"

#include <vector>

#include "json_arena.h"
#include "json_key_cache.h"
#include "json_value.h"

namespace textaccess::json {
namespace {

// The node alone; a container comes out empty, with room for its children.
Value* CopyNode(const Value& value, Arena& arena)
{
    switch (value.kind) {
    case Kind::Number:
        return arena.NewNumber(value.number);
    case Kind::String:
        return arena.NewString(value.String());
    case Kind::Array:
    case Kind::Object: {
        Value* container = arena.New(value.kind);
        container->Reserve(arena, value.Size());
        return container;
    }
    default:
        return arena.New(value.kind);
    }
}

} // namespace

Value* CopyTree(const Value& root, Arena& arena)
{
    struct Frame
    {
        const Value* from;
        Value* to;
        std::size_t next;
    };
    KeyCache keys(arena);
    Value* copy = CopyNode(root, arena);
    std::vector<Frame> stack;
    if (root.IsContainer()) {
        stack.push_back({&root, copy, 0});
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.from->Size()) {
            stack.pop_back();
            continue;
        }
        const std::size_t i = top.next++;
        const Value* child = top.from->Item(i);
        Value* childCopy = child != nullptr ? CopyNode(*child, arena) : nullptr;
        if (top.from->kind == Kind::Array) {
            top.to->Push(arena, childCopy);
        } else {
            top.to->SetMember(arena, keys.Intern(top.from->Key(i)), childCopy);
        }
        if (child != nullptr && child->IsContainer()) {
            stack.push_back({child, childCopy, 0});
        }
    }
    return copy;
}

} // namespace textaccess::json
