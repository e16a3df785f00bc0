#pragma once

#include <string>

namespace textaccess::json {

struct Value;

// The compact JSON text of the value, as a JavaScript engine's JSON.stringify writes it (WTF-8).
// An undefined value gives empty text.
std::string Serialize(const Value& value);

} // namespace textaccess::json
