#include "page_charsets.h"

#include <array>
#include <cstring>

#include "codepage.h"
#include "gb18030_decode.h"
#include "gb18030_tables.h"
#include "iconv_handle.h"
#include "text.h"
#include "unicode.h"

namespace text {

namespace {

// U+FFFD in GB18030 and in UTF-8.
constexpr std::string_view kGbReplacement = "\x84\x31\xA4\x37";
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
// What 0x80 alone reads as on a GBK page: the euro sign (A2 E3 in GB18030).
constexpr std::string_view kGbEuro = "\xA2\xE3";

// GB18030 text never holds a zero byte inside a character, so each one is a NUL of its own.
void ReplaceNuls(Text& gbk)
{
    if (std::memchr(gbk.data(), 0, gbk.size()) == nullptr)
        return;
    Text out;
    out.reserve(gbk.size() + 16);
    std::size_t from = 0;
    for (std::size_t nul = gbk.find('\0'); nul != Text::npos; nul = gbk.find('\0', from)) {
        out.append(gbk, from, nul - from);
        out += kGbReplacement;
        from = nul + 1;
    }
    out.append(gbk, from);
    gbk = std::move(out);
}

std::string_view WithoutPrefix(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix ? bytes.substr(prefix.size()) : bytes;
}

} // namespace

Text Gb18030PageToText(std::string_view bytes)
{
    const Gb18030Tables& tables = GetGb18030Tables();
    Text out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t start = i;
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80 && bytes[i] != '\0')
            ++i;
        out.append(bytes, start, i - start);
        if (i >= bytes.size())
            break;
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        if (byte(0) == 0) {
            out += kGbReplacement;
            ++i;
            continue;
        }
        if (byte(0) == 0x80) {
            out += kGbEuro;
            ++i;
            continue;
        }
        // A character kept is copied as it stands: it is already GB18030 text.
        std::size_t length = 1;
        char32_t cp = 0;
        if (IsLeadByte(byte(0)) && i + 1 < bytes.size() && IsPairTrail(byte(1))) {
            length = 2;
            cp = DecodePair(tables, byte(0), byte(1));
        } else {
            length = CharLength(bytes, i);
            if (length == 4)
                cp = DecodeFourBytes(tables, byte(0), byte(1), byte(2), byte(3));
        }
        if (cp != 0 && cp != kReplacementCharacter)
            out.append(bytes, i, length);
        else
            out += kGbReplacement;
        i += length;
    }
    return out;
}

Text Utf8PageToText(std::string_view bytes)
{
    Text out = Utf8ToGbk(WithoutPrefix(bytes, kUtf8ByteOrderMark));
    ReplaceNuls(out);
    return out;
}

Text Big5PageToText(std::string_view bytes)
{
    IconvHandle big5("UTF-8", "BIG5-HKSCS");
    if (!big5.Valid())
        big5 = IconvHandle("UTF-8", "BIG5");
    if (!big5.Valid())
        return Utf8PageToText(bytes);
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 2);
    std::array<char, 64 * 1024> buffer;
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const IconvHandle::Result result = big5.Convert(in, inLeft, out, outLeft);
        utf8.append(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
        if (result == IconvHandle::Result::Incomplete) {
            // A lead byte at the very end.
            utf8 += kUtf8Replacement;
            break;
        }
        if (result == IconvHandle::Result::Invalid) {
            // As browsers read Big5: a lead byte whose second byte maps to nothing takes that
            // byte with it, unless it is ASCII, which is read again on its own.
            const auto lead = static_cast<unsigned char>(in[0]);
            const bool pair = lead >= 0x81 && lead <= 0xFE && inLeft >= 2 && static_cast<unsigned char>(in[1]) >= 0x80;
            const std::size_t skip = pair ? 2 : 1;
            utf8 += kUtf8Replacement;
            in += skip;
            inLeft -= skip;
        }
    }
    char* tail = buffer.data();
    std::size_t tailLeft = buffer.size();
    big5.Flush(tail, tailLeft);
    utf8.append(buffer.data(), static_cast<std::size_t>(tail - buffer.data()));
    // glibc passes 0x80 through as U+0080; in Big5 it stands for nothing.
    if (utf8.find("\xC2\x80") != std::string::npos) {
        std::string marked;
        marked.reserve(utf8.size() + utf8.size() / 2);
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (utf8[i] == '\xC2' && i + 1 < utf8.size() && utf8[i + 1] == '\x80') {
                marked += kUtf8Replacement;
                ++i;
            } else {
                marked.push_back(utf8[i]);
            }
        }
        utf8 = std::move(marked);
    }
    Text out = Utf8ToGbk(utf8);
    ReplaceNuls(out);
    return out;
}

Text Utf16PageToText(std::string_view bytes, bool bigEndian)
{
    bytes = WithoutPrefix(bytes, bigEndian ? std::string_view("\xFE\xFF") : std::string_view("\xFF\xFE"));
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string utf8;
    utf8.reserve(bytes.size() * 3 / 2);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unitAt(i);
        if (IsHighSurrogate(cp) && i + 3 < bytes.size() && IsLowSurrogate(unitAt(i + 2))) {
            cp = CombineSurrogates(cp, unitAt(i + 2));
            i += 2;
        } else if (IsSurrogate(cp) || cp == 0) {
            cp = kReplacementCharacter;
        }
        AppendUtf8(utf8, cp);
    }
    if (i < bytes.size())
        utf8 += kUtf8Replacement; // half a unit at the end
    return Utf8ToGbk(utf8);
}

} // namespace text
