#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pcre_syntax.h"

// The forms a pattern's characters take over GBK bytes (the 8-bit library, no PCRE2_UTF), in a
// subject made only of ASCII and two-byte characters with a high second byte (see
// text/gb18030_pairs.h): an ASCII byte or a pair, where U+3000 is the one white space beyond
// ASCII. Repeated, a form that takes every pair may take bytes instead (its byte-wise form); the
// callout after the repeat then refuses positions inside a pair.
namespace textaccess {

// Any pair, the ASCII part of "\s", and every high byte (as class members).
inline constexpr std::u16string_view kAnyPair = u"[\\x{81}-\\x{fe}][\\x{80}-\\x{fe}]";
inline constexpr std::u16string_view kAsciiSpaces = u"\\x{9}-\\x{d}\\x{20}";
inline constexpr std::u16string_view kHighBytes = u"\\x{80}-\\x{ff}";

// A character of an ASCII pattern's class is an ASCII byte or a pair of its wider part, which
// is one of four: no pair, the white space pairs, all other pairs, or all pairs.
struct PairPart
{
    bool spaces = false;
    bool others = false;

    void Add(PairPart part)
    {
        spaces = spaces || part.spaces;
        others = others || part.others;
    }
    PairPart Complement() const { return {!spaces, !others}; }
    // Alternatives that match it, nothing for no pair.
    std::u16string Form() const;
};

// A form, and the one byte class a repeat may take instead (empty when it must not).
struct ByteForm
{
    std::u16string form;
    std::u16string byteWise;
};

// "." (line terminators as class members), and "\D" or "\W" (named by the lower-case letter).
ByteForm DotOverBytes(std::u16string_view lineTerminators);
ByteForm NegatedEscapeOverBytes(char16_t lower);
// "\s" or "\S".
std::u16string SpaceEscapeOverBytes(bool negated);
// A bracketed class: its ASCII members as a byte class (negated by PCRE2 itself, so that
// ignoring case folds the members before the negation, as ECMAScript does), its pairs as
// alternatives. `escapes` holds "\d", "\S" and the like.
ByteForm ClassOverBytes(bool negated, const std::vector<CodeRange>& ranges, std::u16string_view escapes);

} // namespace textaccess
