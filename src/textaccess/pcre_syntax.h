#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// Writing PCRE2 pattern text: characters as hex escapes, numbers, and character sets as class
// members for either way the 16-bit library counts a subject.
namespace textaccess {

using CodeRange = std::pair<char32_t, char32_t>;

// ECMAScript white space and line terminators, the set of "\s".
inline constexpr std::array<CodeRange, 10> kSpaceRanges = {{
    {0x09, 0x0D},
    {0x20, 0x20},
    {0xA0, 0xA0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
    {0xFEFF, 0xFEFF},
}};

// "\x{...}" for one character.
void AppendHex(std::u16string& out, char32_t cp);
void AppendNumber(std::u16string& out, unsigned long value);

// The characters up to `maxCharacter` that the sorted, disjoint `set` lacks.
std::vector<CodeRange> ComplementRanges(const std::vector<CodeRange>& set, char32_t maxCharacter);

// Class members for the ranges. Counted in code units (`codeUnits`) nothing lies beyond U+FFFF and
// a surrogate is a character; counted in code points (PCRE2_UTF) surrogates are skipped.
void AppendRanges(std::u16string& out, const std::vector<CodeRange>& ranges, bool codeUnits);

} // namespace textaccess
