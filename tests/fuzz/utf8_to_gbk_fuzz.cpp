// The code-page conversions on arbitrary bytes: the direct UTF-8 to GBK path agrees with the
// path through UTF-16, valid UTF-8 survives the round trip through GB18030, and a second
// round trip changes nothing.

#include "fuzz_input.h"
#include "text/codepage.h"
#include "text/codepage_utils.h"
#include "text/text.h"
#include "text/unicode.h"

namespace {

// Well-formed UTF-8 as Unicode defines it: shortest forms, no surrogates, at most U+10FFFF.
bool IsValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        ++i;
        for (int k = 0; k < need; ++k, ++i) {
            if (i >= s.size()) {
                return false;
            }
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < lo || c > hi) {
                return false;
            }
            lo = 0x80;
            hi = 0xBF;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::string_view bytes = in.Rest();
    const text::Text upToNul = text::TextUpToNul(bytes);

    const text::Text gbk = text::Utf8ToGbkUpToNul(bytes);
    const text::Bytes units = text::MultiByteToUtf16(bytes, text::kCodePageUtf8);
    FuzzCheck(units.size() >= 2 && units.size() % 2 == 0 && units[units.size() - 1] == 0 &&
                  units[units.size() - 2] == 0,
              "UTF-16 ends with one zero unit");
    FuzzCheck(gbk == text::Utf16ToMultiByte(units, text::kCodePageGbk), "direct path equals the UTF-16 path");
    FuzzCheck(gbk.find('\0') == std::string::npos, "no NUL in the converted text");
    // Every character has a GB18030 form, the private-use ones the editions moved included.
    if (IsValidUtf8(upToNul)) {
        FuzzCheck(text::GbkToUtf8(gbk) == upToNul, "valid UTF-8 survives the round trip through GB18030");
    }

    // Arbitrary bytes read as GBK: after one trip through UTF-16 the text is stable.
    const text::Bytes fromGbk = text::MultiByteToUtf16(bytes, text::kCodePageGbk);
    const text::Text gbkAgain = text::Utf16ToMultiByte(fromGbk, text::kCodePageGbk);
    FuzzCheck(text::MultiByteToUtf16(gbkAgain, text::kCodePageGbk) == fromGbk, "GBK text is stable after one trip");
    // The conversion and the text operations step over the same characters.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < upToNul.size(); i += text::CharLength(upToNul, i)) {
        ++characters;
    }
    const std::u16string decoded = text::GbkToUtf16(upToNul);
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        text::NextUtf16CodePoint(decoded, i);
        ++codePoints;
    }
    FuzzCheck(codePoints == characters, "one code point per character the text operations step over");

    // Arbitrary bytes read as UTF-16 units, to both code pages.
    const text::Bytes raw(bytes.begin(), bytes.end());
    const text::Text asUtf8 = text::Utf16ToMultiByte(raw, text::kCodePageUtf8);
    FuzzCheck(IsValidUtf8(asUtf8), "UTF-16 to UTF-8 gives valid UTF-8");
    text::Utf16ToMultiByte(raw, text::kCodePageSystem);
    return 0;
}
