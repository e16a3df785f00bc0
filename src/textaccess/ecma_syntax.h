#pragma once

#include <cstddef>
#include <string_view>

// Reading ECMAScript pattern text: the character kinds, numbers and escapes' digits, counted
// from a position in the pattern.
namespace textaccess {

constexpr bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}
constexpr bool IsOctal(char16_t c)
{
    return c >= '0' && c <= '7';
}
constexpr bool IsAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// 0..15, or -1 for a character that is no hex digit.
int HexValue(char16_t c);

// Capturing groups of the whole pattern: a back reference may name a later group.
int CountCapturingGroups(std::u16string_view pattern);
// "{n}", "{n,}" or "{n,m}" at `at`.
bool IsBraceQuantifierAt(std::u16string_view pattern, std::size_t at);
// The decimal number at `at`, moving `at` past it; saturates far beyond any repeat count.
unsigned long ReadDecimal(std::u16string_view pattern, std::size_t& at);
// `count` hex digits at `at`; false when fewer stand there.
bool ReadHexDigits(std::u16string_view pattern, std::size_t at, std::size_t count, char32_t& value);

} // namespace textaccess
