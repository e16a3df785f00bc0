#include "codepage.h"

#include <bit>

#include "iconv_handle.h"

namespace text {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr const char* kUtf16Name = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kGbName = "GB18030";

bool IsAscii(unsigned char c) { return c < 0x80; }

void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i`. An invalid sequence yields U+FFFD and consumes its
// maximal valid prefix (at least one byte), as Unicode recommends.
char32_t DecodeUtf8(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) {
            lo = 0xA0;
        } else if (b0 == 0xED) {
            hi = 0x9F; // no surrogates
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) {
            lo = 0x90;
        } else if (b0 == 0xF4) {
            hi = 0x8F;
        }
    } else {
        ++i;
        return kReplacement;
    }
    ++i;
    for (int k = 0; k < need; ++k) {
        if (i >= s.size()) {
            return kReplacement;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < lo || b > hi) {
            return kReplacement;
        }
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Converts one run of UTF-16 (no ASCII inside) to GB18030, appending to `out`.
void AppendUtf16AsGb(IconvHandle& cd, std::u16string_view run, Text& out)
{
    const char* in = reinterpret_cast<const char*>(run.data());
    std::size_t inLeft = run.size() * sizeof(char16_t);
    while (inLeft > 0) {
        const std::size_t oldSize = out.size();
        out.resize(oldSize + inLeft * 2 + 8);
        char* dst = out.data() + oldSize;
        std::size_t outLeft = out.size() - oldSize;
        const auto result = cd.Convert(in, inLeft, dst, outLeft);
        out.resize(out.size() - outLeft);
        if (result == IconvHandle::Result::Invalid || result == IconvHandle::Result::Incomplete) {
            // Only a lone surrogate (or a character the table lacks) lands here.
            out.push_back('?');
            in += sizeof(char16_t);
            inLeft -= sizeof(char16_t);
            cd.Reset();
        }
    }
}

void AppendGbAsUtf16(IconvHandle& cd, std::string_view run, std::u16string& out)
{
    const char* in = run.data();
    std::size_t inLeft = run.size();
    while (inLeft > 0) {
        const std::size_t oldSize = out.size();
        out.resize(oldSize + inLeft + 2);
        char* dst = reinterpret_cast<char*>(out.data() + oldSize);
        std::size_t outLeft = (out.size() - oldSize) * sizeof(char16_t);
        const auto result = cd.Convert(in, inLeft, dst, outLeft);
        out.resize(out.size() - outLeft / sizeof(char16_t));
        if (result == IconvHandle::Result::Incomplete) {
            out.push_back(kReplacement);
            break;
        }
        if (result == IconvHandle::Result::Invalid) {
            out.push_back(kReplacement);
            // Skip the bad lead byte, and its trail byte unless that is ASCII (it stays a character).
            const std::size_t skip = (inLeft > 1 && !IsAscii(static_cast<unsigned char>(in[1]))) ? 2 : 1;
            in += skip;
            inLeft -= skip;
            cd.Reset();
        }
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        AppendCodePoint(out, DecodeUtf8(utf8, i));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string GbkToUtf16(std::string_view gbk)
{
    std::u16string out;
    out.reserve(gbk.size());
    IconvHandle cd(kUtf16Name, kGbName);
    std::size_t i = 0;
    while (i < gbk.size()) {
        if (IsAscii(static_cast<unsigned char>(gbk[i]))) {
            out.push_back(static_cast<char16_t>(gbk[i++]));
            continue;
        }
        std::size_t end = i;
        while (end < gbk.size() && !IsAscii(static_cast<unsigned char>(gbk[end]))) {
            end += CharLength(gbk, end);
        }
        end = std::min(end, gbk.size());
        AppendGbAsUtf16(cd, gbk.substr(i, end - i), out);
        i = end;
    }
    return out;
}

Text Utf16ToGbk(std::u16string_view utf16)
{
    Text out;
    out.reserve(utf16.size() * 2);
    IconvHandle cd(kGbName, kUtf16Name);
    std::size_t i = 0;
    while (i < utf16.size()) {
        if (utf16[i] < 0x80) {
            out.push_back(static_cast<char>(utf16[i++]));
            continue;
        }
        std::size_t end = i;
        while (end < utf16.size() && utf16[end] >= 0x80) {
            ++end;
        }
        AppendUtf16AsGb(cd, utf16.substr(i, end - i), out);
        i = end;
    }
    return out;
}

Text Utf8ToGbk(std::string_view utf8)
{
    Text out;
    out.reserve(utf8.size());
    IconvHandle cd(kGbName, kUtf16Name);
    std::u16string run;
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (IsAscii(static_cast<unsigned char>(utf8[i]))) {
            out.push_back(utf8[i++]);
            continue;
        }
        run.clear();
        while (i < utf8.size() && !IsAscii(static_cast<unsigned char>(utf8[i]))) {
            AppendCodePoint(run, DecodeUtf8(utf8, i));
        }
        AppendUtf16AsGb(cd, run, out);
    }
    return out;
}

std::string GbkToUtf8(std::string_view gbk)
{
    return Utf16ToUtf8(GbkToUtf16(gbk));
}

} // namespace text
