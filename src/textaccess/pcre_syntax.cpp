#include "pcre_syntax.h"

#include <algorithm>

#include "text/unicode.h"

namespace textaccess {

void AppendHex(std::u16string& out, char32_t cp)
{
    out += u"\\x{";
    char16_t digits[8];
    int n = 0;
    do {
        digits[n++] = u"0123456789abcdef"[cp & 0xF];
        cp >>= 4;
    } while (cp != 0);
    while (n > 0) {
        out.push_back(digits[--n]);
    }
    out.push_back('}');
}

void AppendNumber(std::u16string& out, unsigned long value)
{
    for (const char digit : std::to_string(value)) {
        out.push_back(static_cast<char16_t>(digit));
    }
}

std::vector<CodeRange> ComplementRanges(const std::vector<CodeRange>& set, char32_t maxCharacter)
{
    std::vector<CodeRange> result;
    char32_t next = 0;
    for (const auto& [lo, hi] : set) {
        if (lo > next) {
            result.emplace_back(next, lo - 1);
        }
        next = hi + 1;
    }
    if (next <= maxCharacter) {
        result.emplace_back(next, maxCharacter);
    }
    return result;
}

void AppendRanges(std::u16string& out, const std::vector<CodeRange>& ranges, bool codeUnits)
{
    const auto emit = [&](char32_t lo, char32_t hi) {
        AppendHex(out, lo);
        if (hi != lo) {
            out.push_back('-');
            AppendHex(out, hi);
        }
    };
    for (auto [lo, hi] : ranges) {
        if (codeUnits) {
            if (lo <= 0xFFFF) {
                emit(lo, std::min<char32_t>(hi, 0xFFFF));
            }
            continue;
        }
        if (lo < text::kFirstSurrogate && hi > text::kLastSurrogate) {
            emit(lo, text::kFirstSurrogate - 1);
            emit(text::kLastSurrogate + 1, hi);
            continue;
        }
        if (text::IsSurrogate(lo)) {
            lo = text::kLastSurrogate + 1;
        }
        if (text::IsSurrogate(hi)) {
            hi = text::kFirstSurrogate - 1;
        }
        if (lo <= hi) {
            emit(lo, hi);
        }
    }
}

} // namespace textaccess
