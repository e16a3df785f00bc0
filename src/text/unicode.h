#pragma once

#include <string>
#include <string_view>

// UTF-16 arithmetic, UTF-8 validation and the byte-order marks: the rules every layer that
// reads Unicode shares.
namespace text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline constexpr char32_t kFirstSurrogate = 0xD800;
inline constexpr char32_t kLastSurrogate = 0xDFFF;

constexpr bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool IsSurrogate(char32_t unit)
{
    return unit >= kFirstSurrogate && unit <= kLastSurrogate;
}

// The code point of a high and a low surrogate.
constexpr char32_t CombineSurrogates(char32_t high, char32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
// The two units of a code point beyond U+FFFF.
constexpr char16_t HighSurrogateOf(char32_t cp)
{
    return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
}
constexpr char16_t LowSurrogateOf(char32_t cp)
{
    return static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
}

// Appends the UTF-16 form of a code point: one unit, or a surrogate pair beyond U+FFFF.
inline void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        out.push_back(HighSurrogateOf(cp));
        out.push_back(LowSurrogateOf(cp));
    }
}

// The code point whose first unit stands at `i`, stepping `i` over the second unit of a
// surrogate pair; a lone surrogate comes back as itself.
inline char32_t NextUtf16CodePoint(std::u16string_view utf16, std::size_t& i)
{
    const char32_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
        ++i;
        return CombineSurrogates(unit, utf16[i]);
    }
    return unit;
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view utf8);

// The byte-order mark U+FEFF in UTF-8 and in GB18030.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kGb18030ByteOrderMark = "\x84\x31\x95\x33";

} // namespace text
