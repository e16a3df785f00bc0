#pragma once

#include <string>
#include <string_view>

// Number text as a JavaScript engine reads and writes it.
namespace textaccess::json {

// ECMAScript Number::toString: shortest round-trip digits, "1e+21", "1.5e-7", "Infinity", "NaN".
std::string NumberToString(double number);

// The number a string holds when it is a plain decimal number (blanks around it allowed).
bool StringToNumber(std::string_view text, double& number);

// The value of a JSON number literal, rounded as an engine rounds it: Infinity or 0 out of range.
double LexemeToDouble(std::string_view lexeme);

} // namespace textaccess::json
