#include "codepage_utils.h"

#include "codepage.h"

namespace text {

Text Utf8ToGbkUpToNul(std::string_view utf8)
{
    // Same result as going through MultiByteToUtf16 and Utf16ToMultiByte, without the detour.
    return Utf8ToGbk(TextUpToNul(utf8));
}

Bytes MultiByteToUtf16(std::string_view text, int codePage)
{
    const Text source = TextUpToNul(text);
    const std::u16string units = codePage == kCodePageUtf8 ? Utf8ToUtf16(source) : GbkToUtf16(source);
    Bytes out;
    out.reserve((units.size() + 1) * 2);
    for (const char16_t unit : units) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

Text Utf16ToMultiByte(const Bytes& utf16, int codePage)
{
    std::u16string units;
    units.reserve(utf16.size() / 2);
    // An odd last byte is half a unit and is not read.
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        const auto unit = static_cast<char16_t>(utf16[i] | (utf16[i + 1] << 8));
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return codePage == kCodePageUtf8 ? Utf16ToUtf8(units) : Utf16ToGbk(units);
}

} // namespace text
