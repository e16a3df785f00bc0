#pragma once

#include <string_view>

#include "json_cancel.h"

namespace textaccess::json {

class Arena;
struct Value;

// Our own iterative parser, for what simdjson refuses: nesting of any depth, huge numbers, lone
// surrogate escapes, and texts too large for simdjson's buffers. nullptr when the text does not
// parse; throws BudgetExceeded or ParseCancelled.
Value* ParseFallback(std::string_view text, Arena& arena, const CancelCheck& cancelled);

} // namespace textaccess::json
