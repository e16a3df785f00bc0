#include "gbk_byte_forms.h"

#include <algorithm>

#include "ecma_syntax.h"
#include "text/codepage.h"

namespace textaccess {
namespace {

// The white space characters whose GBK code is two high bytes, as alternatives ("\x{a1}\x{a1}"
// for U+3000), found once by converting each.
const std::u16string& SpacePairs()
{
    static const std::u16string pairs = [] {
        std::u16string out;
        for (const auto& [lo, hi] : kSpaceRanges) {
            for (char32_t cp = lo; cp <= hi; ++cp) {
                const std::string gbk = text::Utf16ToGbk(std::u16string(1, static_cast<char16_t>(cp)));
                if (gbk.size() == 2 && static_cast<unsigned char>(gbk[1]) >= 0x80) {
                    out += out.empty() ? u"" : u"|";
                    AppendHex(out, static_cast<unsigned char>(gbk[0]));
                    AppendHex(out, static_cast<unsigned char>(gbk[1]));
                }
            }
        }
        return out;
    }();
    return pairs;
}

// Whether an ASCII character is in "\d", "\w" or "\s", named by the upper-case letter.
bool InLowerCaseEscape(char16_t upper, char16_t c)
{
    switch (upper) {
    case 'D':
        return IsDigit(c);
    case 'W':
        return IsDigit(c) || IsAsciiLetter(c) || c == '_';
    default:
        return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    }
}

} // namespace

std::u16string PairPart::Form() const
{
    if (spaces && others) {
        return std::u16string(kAnyPair);
    }
    if (spaces) {
        return SpacePairs();
    }
    if (others) {
        return SpacePairs().empty() ? std::u16string(kAnyPair)
                                    : u"(?!" + SpacePairs() + u")" + std::u16string(kAnyPair);
    }
    return {};
}

ByteForm DotOverBytes(std::u16string_view lineTerminators)
{
    const std::u16string terminators(lineTerminators);
    return {u"(?:[^" + terminators + std::u16string(kHighBytes) + u"]|" + std::u16string(kAnyPair) + u")",
            u"[^" + terminators + u"]"};
}

ByteForm NegatedEscapeOverBytes(char16_t lower)
{
    const std::u16string escape = u"\\" + std::u16string(1, lower);
    return {u"(?:[^" + escape + std::u16string(kHighBytes) + u"]|" + std::u16string(kAnyPair) + u")",
            u"[^" + escape + u"]"};
}

std::u16string SpaceEscapeOverBytes(bool negated)
{
    const PairPart pairs = negated ? PairPart{false, true} : PairPart{true, false};
    return u"(?:[" + std::u16string(negated ? u"^" : u"") + std::u16string(kAsciiSpaces) +
           std::u16string(negated ? kHighBytes : u"") + u"]|" + pairs.Form() + u")";
}

ByteForm ClassOverBytes(bool negated, const std::vector<CodeRange>& ranges, std::u16string_view escapes)
{
    std::u16string members;
    PairPart pairs;
    for (const auto& [lo, hi] : ranges) {
        if (lo < 0x80) {
            AppendHex(members, lo);
            members.push_back('-');
            AppendHex(members, std::min<char32_t>(hi, 0x7F));
        }
    }
    for (std::size_t k = 1; k < escapes.size(); k += 2) {
        const char16_t e = escapes[k];
        if (e == 'd' || e == 'w') {
            members += escapes.substr(k - 1, 2);
        } else if (e == 's') {
            members += kAsciiSpaces;
            pairs.Add({true, false});
        } else {
            // \D, \W and \S: every ASCII byte but those of the lower-case escape.
            for (char16_t c = 0; c < 0x80; ++c) {
                if (!InLowerCaseEscape(e, c)) {
                    AppendHex(members, c);
                }
            }
            pairs.Add({e != 'S', true});
        }
    }
    std::vector<std::u16string> alternatives;
    if (negated) {
        alternatives.push_back(u"[^" + members + std::u16string(kHighBytes) + u"]");
        pairs = pairs.Complement();
    } else if (!members.empty()) {
        alternatives.push_back(u"[" + members + u"]");
    }
    if (!pairs.Form().empty()) {
        alternatives.push_back(pairs.Form());
    }
    ByteForm result;
    if (alternatives.empty()) {
        result.form = u"(?!)";
    } else if (alternatives.size() == 1 && alternatives[0][0] == '[' && pairs.Form().empty()) {
        result.form = alternatives[0];
    } else {
        result.form = u"(?:";
        for (std::size_t k = 0; k < alternatives.size(); ++k) {
            result.form += (k == 0 ? u"" : u"|") + alternatives[k];
        }
        result.form.push_back(')');
    }
    if (pairs.spaces && pairs.others) {
        // "[^]" is every byte; PCRE2 would read its "]" as a member.
        result.byteWise = negated && members.empty() ? u"[\\x{0}-\\x{ff}]"
                          : negated                  ? u"[^" + members + u"]"
                                                     : u"[" + members + std::u16string(kHighBytes) + u"]";
    }
    return result;
}

} // namespace textaccess
