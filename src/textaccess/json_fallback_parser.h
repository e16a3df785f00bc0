#pragma once

#include <string_view>

namespace textaccess::json {

class Arena;
struct Value;

// Our own iterative parser, for what simdjson refuses: nesting of any depth, huge numbers, lone
// surrogate escapes. nullptr when the text does not parse.
Value* ParseFallback(std::string_view text, Arena& arena);

} // namespace textaccess::json
