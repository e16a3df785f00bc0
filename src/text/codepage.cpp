#include "codepage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "gb18030_decode.h"
#include "gb18030_tables.h"
#include "unicode.h"

namespace text {
namespace {

constexpr char32_t kReplacement = kReplacementCharacter;

bool IsAscii(unsigned char c)
{
    return c < 0x80;
}

// Writes the UTF-8 form of cp (one to four bytes) at dst; returns the end.
char* WriteUtf8At(char* dst, char32_t cp)
{
    if (cp < 0x80) {
        *dst++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *dst++ = static_cast<char>(0xC0 | (cp >> 6));
        *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *dst++ = static_cast<char>(0xE0 | (cp >> 12));
        *dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *dst++ = static_cast<char>(0xF0 | (cp >> 18));
        *dst++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *dst++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *dst++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return dst;
}

void WriteUtf8(std::string& out, char32_t cp)
{
    char bytes[4];
    out.append(bytes, WriteUtf8At(bytes, cp));
}

// Decodes one UTF-8 sequence at `i`. An invalid sequence yields U+FFFD and consumes its
// maximal valid prefix (at least one byte), as Unicode recommends.
char32_t DecodeUtf8(std::string_view s, std::size_t& i, bool allowSurrogates = false)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if (b0 >= 0xE1 && b0 <= 0xEC && i + 2 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        const auto b2 = static_cast<unsigned char>(s[i + 2]);
        if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
            i += 3;
            return ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
        }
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
        } else if (b0 == 0xED && !allowSurrogates) {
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

// Writes the GB18030 form of a code point at `out` and returns the end; `cp` is no surrogate.
char* WriteGb(const Gb18030Tables& tables, char* out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
        return out;
    }
    std::uint32_t packed;
    if (cp < 0x10000) {
        packed = tables.fromBmp[cp];
        if (packed == 0) {
            *out++ = '?';
            return out;
        }
    } else if (const auto it = std::lower_bound(tables.supplementaryDoubles.begin(), tables.supplementaryDoubles.end(),
                                                std::make_pair(cp, std::uint16_t{0}));
               it != tables.supplementaryDoubles.end() && it->first == cp) {
        packed = it->second;
    } else {
        std::uint32_t linear = kGbSupplementaryBase + (cp - 0x10000);
        packed = ((0x81 + linear / 12600) << 24) | ((0x30 + linear / 1260 % 10) << 16) |
                 ((0x81 + linear / 10 % 126) << 8) | (0x30 + linear % 10);
    }
    if (packed < 0x10000) {
        *out++ = static_cast<char>(packed >> 8);
        *out++ = static_cast<char>(packed & 0xFF);
    } else {
        *out++ = static_cast<char>(packed >> 24);
        *out++ = static_cast<char>((packed >> 16) & 0xFF);
        *out++ = static_cast<char>((packed >> 8) & 0xFF);
        *out++ = static_cast<char>(packed & 0xFF);
    }
    return out;
}

// Length of the run of ASCII bytes starting at `i`, sixteen or eight bytes at a time where
// possible.
std::size_t AsciiRun(std::string_view s, std::size_t i)
{
    const std::size_t begin = i;
#ifdef __SSE2__
    while (i + 16 <= s.size()) {
        const auto high =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i))));
        if (high != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(high)) - begin;
        }
        i += 16;
    }
#endif
    while (i + 8 <= s.size()) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ULL) {
            break;
        }
        i += 8;
    }
    while (i < s.size() && IsAscii(static_cast<unsigned char>(s[i]))) {
        ++i;
    }
    return i - begin;
}

// Decodes one GB18030 character at `i` (not ASCII), stepping over it as the text operations do
// (see CharLength); an invalid or unmapped one yields U+FFFD.
char32_t DecodeGb(const Gb18030Tables& tables, std::string_view s, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    // Most of it: a two-byte code, which CharLength would step over as two bytes too.
    if (IsLeadByte(byte(0)) && i + 1 < s.size() && IsPairTrail(byte(1))) {
        const char32_t cp = DecodePair(tables, byte(0), byte(1));
        i += 2;
        return cp != 0 ? cp : kReplacement;
    }
    const std::size_t length = CharLength(s, i);
    char32_t cp = 0;
    if (length == 4) {
        cp = DecodeFourBytes(tables, byte(0), byte(1), byte(2), byte(3));
    }
    i += length;
    return cp != 0 ? cp : kReplacement;
}

} // namespace

void AppendUtf8(std::string& out, char32_t cp)
{
    WriteUtf8(out, cp);
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        AppendUtf16(out, DecodeUtf8(utf8, i));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = NextUtf16CodePoint(utf16, i);
        if (IsSurrogate(cp)) {
            cp = kReplacement;
        }
        WriteUtf8(out, cp);
    }
    return out;
}

std::u16string GbkToUtf16(std::string_view gbk)
{
    // Plain ASCII needs no tables, so a program that has seen nothing else never builds them.
    if (AsciiRun(gbk, 0) == gbk.size()) {
        return std::u16string(gbk.begin(), gbk.end());
    }
    const Gb18030Tables& tables = GetGb18030Tables();
    std::u16string out;
    out.reserve(gbk.size());
    std::size_t i = 0;
    while (i < gbk.size()) {
        const std::size_t run = AsciiRun(gbk, i);
        out.append(gbk.begin() + static_cast<std::ptrdiff_t>(i), gbk.begin() + static_cast<std::ptrdiff_t>(i + run));
        i += run;
        if (i < gbk.size()) {
            AppendUtf16(out, DecodeGb(tables, gbk, i));
        }
    }
    return out;
}

Text Utf16ToGbk(std::u16string_view utf16)
{
    const Gb18030Tables& tables = GetGb18030Tables();
    Text out(utf16.size() * 4, '\0'); // a unit never takes more than four bytes
    char* dst = out.data();
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = NextUtf16CodePoint(utf16, i);
        if (IsSurrogate(cp)) {
            *dst++ = '?';
            continue;
        }
        dst = WriteGb(tables, dst, cp);
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

namespace {

// Writes `in` converted at dst and returns the end: runs of ASCII copied as they are, every other
// character written by `convert(in, i, dst)`, which reads it at i, writes at most four bytes at dst
// and returns where it stopped writing. `room(dst, n)` makes room for n bytes at dst and returns
// where dst is then.
template <typename Convert, typename Room>
char* ConvertRuns(char* dst, std::string_view in, Convert convert, Room room)
{
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t run = AsciiRun(in, i);
        dst = room(dst, run);
        std::memcpy(dst, in.data() + i, run);
        dst += run;
        i += run;
        while (i < in.size() && !IsAscii(static_cast<unsigned char>(in[i]))) {
            dst = room(dst, 4);
            dst = convert(in, i, dst);
        }
    }
    return dst;
}

// Appends `in` converted to `out` from byte `start` on (see ConvertRuns). `out` starts with `room`
// bytes beyond `start` and grows on demand.
template <typename Convert>
void ConvertAroundAscii(std::string& out, std::size_t start, std::size_t room, std::string_view in, Convert convert)
{
    out.resize(start + room);
    char* const end = ConvertRuns(out.data() + start, in, convert, [&](char* dst, std::size_t n) {
        if (static_cast<std::size_t>(out.data() + out.size() - dst) < n) {
            const auto used = dst - out.data();
            out.resize(out.size() * 2 + n);
            return out.data() + used;
        }
        return dst;
    });
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// Inputs up to this many bytes convert on the stack: a character never takes more than four bytes
// in GB18030, nor fewer than one in UTF-8.
constexpr std::size_t kShortText = 256;

Text ToGbk(std::string_view utf8, bool allowSurrogates)
{
    // Plain ASCII (links, numbers, names) is its own GB18030 form.
    if (AsciiRun(utf8, 0) == utf8.size()) {
        return Text(utf8);
    }
    const Gb18030Tables& tables = GetGb18030Tables();
    const auto convert = [&](std::string_view in, std::size_t& i, char* dst) {
        // Most of it: a three-byte character (no surrogate) with a two-byte GB18030 form.
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 >= 0xE1 && b0 <= 0xEC && i + 2 < in.size()) {
            const auto b1 = static_cast<unsigned char>(in[i + 1]);
            const auto b2 = static_cast<unsigned char>(in[i + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                const std::uint32_t packed = tables.fromBmp[((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu)];
                if (packed - 1 < 0xFFFF) {
                    *dst++ = static_cast<char>(packed >> 8);
                    *dst++ = static_cast<char>(packed & 0xFF);
                    i += 3;
                    return dst;
                }
            }
        }
        const char32_t cp = DecodeUtf8(in, i, allowSurrogates);
        if (IsSurrogate(cp)) {
            *dst++ = '?';
            return dst;
        }
        return WriteGb(tables, dst, cp);
    };
    // Most values are short: converted on the stack, they are copied out once at their exact size
    // instead of into a zero-filled guess cut back afterwards.
    if (utf8.size() <= kShortText) {
        char buffer[4 * kShortText];
        const char* end = ConvertRuns(buffer, utf8, convert, [](char* dst, std::size_t) { return dst; });
        return Text(buffer, static_cast<std::size_t>(end - buffer));
    }
    // Chinese text shrinks (three bytes become two); the few characters that grow, and bad bytes,
    // which turn into four, make room on demand.
    Text out;
    ConvertAroundAscii(out, 0, utf8.size() + 16, utf8, convert);
    return out;
}

} // namespace

Text Utf8ToGbk(std::string_view utf8)
{
    return ToGbk(utf8, false);
}

Text Wtf8ToGbk(std::string_view wtf8)
{
    return ToGbk(wtf8, true);
}

void AppendGbkAsUtf8(std::string& out, std::string_view gbk)
{
    if (AsciiRun(gbk, 0) == gbk.size()) {
        out.append(gbk);
        return;
    }
    const Gb18030Tables& tables = GetGb18030Tables();
    // A character takes at most half as many bytes again in UTF-8, except an invalid lead byte,
    // which becomes three.
    ConvertAroundAscii(
        out, out.size(), gbk.size() + gbk.size() / 2 + 16, gbk, [&](std::string_view in, std::size_t& i, char* dst) {
            // Most of it: a two-byte code of a BMP character, written from one lookup.
            const auto b1 = static_cast<unsigned char>(in[i]);
            if (IsLeadByte(b1) && i + 1 < in.size()) {
                const auto b2 = static_cast<unsigned char>(in[i + 1]);
                const std::uint32_t utf8 = b2 >= 0x40 && b2 <= 0xFE ? tables.doubleUtf8[b1 - 0x81][b2 - 0x40] : 0;
                if (utf8 != 0) {
                    const char bytes[4] = {static_cast<char>(utf8 & 0xFF), static_cast<char>((utf8 >> 8) & 0xFF),
                                           static_cast<char>((utf8 >> 16) & 0xFF), 0};
                    std::memcpy(dst, bytes, 4);
                    i += 2;
                    return dst + (utf8 >> 24);
                }
            }
            return WriteUtf8At(dst, DecodeGb(tables, in, i));
        });
}

std::string GbkToUtf8(std::string_view gbk)
{
    std::string out;
    AppendGbkAsUtf8(out, gbk);
    return out;
}

} // namespace text
