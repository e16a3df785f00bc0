#pragma once

namespace textaccess::json {

class Arena;
struct Value;

// A deep copy of the tree in another arena, holes and members without a value included; iterative,
// so any depth copies.
Value* CopyTree(const Value& root, Arena& arena);

} // namespace textaccess::json
