#include "ecma_translator.h"

#include <algorithm>

#include "ecma_case.h"
#include "ecma_syntax.h"
#include "pcre_syntax.h"
#include "text/unicode.h"

namespace textaccess {

CharSet ClassEscapeSet(char16_t escape)
{
    CharSet set;
    switch (escape | 0x20) {
    case 'd':
        set.AddRange('0', '9');
        break;
    case 'w':
        set.AddRange('a', 'z');
        set.AddRange('A', 'Z');
        set.AddRange('0', '9');
        set.AddRange('_', '_');
        break;
    default:
        for (const CodeRange& range : kSpaceRanges) {
            set.AddRange(range.first, range.second);
        }
        break;
    }
    return escape >= 'a' ? set : set.Complement();
}

char32_t Translator::ReadOctal()
{
    char32_t value = p_[i_++] - '0';
    if (i_ < p_.size() && IsOctal(p_[i_])) {
        const bool mayTakeThree = value <= 3;
        value = value * 8 + (p_[i_++] - '0');
        if (mayTakeThree && i_ < p_.size() && IsOctal(p_[i_])) {
            value = value * 8 + (p_[i_++] - '0');
        }
    }
    return value;
}

char32_t Translator::ReadHexEscape()
{
    const char16_t letter = p_[i_];
    const std::size_t digits = letter == 'x' ? 2 : 4;
    char32_t value = 0;
    if (!ReadHexDigits(p_, i_ + 1, digits, value)) {
        ++i_;
        return letter;
    }
    i_ += digits + 1;
    char32_t low = 0;
    if (letter == 'u' && text::IsHighSurrogate(value) && i_ + 1 < p_.size() && p_[i_] == '\\' && p_[i_ + 1] == 'u' &&
        ReadHexDigits(p_, i_ + 2, 4, low) && text::IsLowSurrogate(low)) {
        i_ += 6;
        return text::CombineSurrogates(value, low);
    }
    return value;
}

char32_t Translator::CharacterEscape()
{
    const char16_t e = p_[i_];
    switch (e) {
    case 'f':
        ++i_;
        return 0x0C;
    case 'n':
        ++i_;
        return 0x0A;
    case 'r':
        ++i_;
        return 0x0D;
    case 't':
        ++i_;
        return 0x09;
    case 'v':
        ++i_;
        return 0x0B;
    case 'x':
    case 'u':
        return ReadHexEscape();
    default:
        if (IsOctal(e)) {
            return ReadOctal();
        }
        return ReadCodePoint(); // identity escape: "\<" is "<", "\q" is "q"
    }
}

bool Translator::AtomEscape()
{
    ++i_;
    if (i_ >= p_.size()) {
        return false;
    }
    const char16_t e = p_[i_];
    switch (e) {
    case 'b':
    case 'B':
        ++i_;
        NoteItem(PatternItem::Type::Assertion);
        out_.push_back('\\');
        out_.push_back(e);
        canQuantify_ = false;
        return true;
    case 'd':
    case 'D':
    case 'w':
    case 'W':
        // Without PCRE2_UCP these stay ASCII, as in ECMAScript.
        ++i_;
        NoteAtom(ClassEscapeSet(e));
        if (bytes() && (e == 'D' || e == 'W')) {
            EmitByteForm(NegatedEscapeOverBytes(static_cast<char16_t>(e - 'A' + 'a')));
        } else {
            out_.push_back('\\');
            out_.push_back(e);
        }
        canQuantify_ = true;
        return true;
    case 's':
    case 'S':
        ++i_;
        NoteAtom(ClassEscapeSet(e));
        if (bytes()) {
            out_ += SpaceEscapeOverBytes(e == 'S');
            canQuantify_ = true;
            return true;
        }
        out_ += e == 's' ? u"[" : u"[^";
        AppendRanges(out_, std::vector<CodeRange>(kSpaceRanges.begin(), kSpaceRanges.end()), codeUnits());
        out_.push_back(']');
        canQuantify_ = true;
        return true;
    case 'c':
        if (i_ + 1 < p_.size() && IsAsciiLetter(p_[i_ + 1])) {
            const char32_t cp = p_[i_ + 1] % 32;
            i_ += 2;
            EmitLiteral(cp);
        } else {
            EmitLiteral('\\'); // "\c" without a letter is a backslash and a "c"
        }
        return true;
    case '0':
        if (i_ + 1 >= p_.size() || !IsDigit(p_[i_ + 1])) {
            ++i_;
            EmitLiteral(0);
            return true;
        }
        EmitLiteral(ReadOctal());
        return true;
    default:
        break;
    }
    if (IsDigit(e)) {
        std::size_t at = i_;
        const unsigned long n = ReadDecimal(p_, at);
        if (n >= 1 && n <= static_cast<unsigned long>(groupCount_)) {
            i_ = at;
            // What a back reference takes is not known before the match.
            NoteAtom(CharSet{}, false);
            const auto number = static_cast<int>(n);
            const bool closed =
                number <= opened_ && std::find(openGroups_.begin(), openGroups_.end(), number) == openGroups_.end();
            if (closed) {
                backReference_ = true;
                // In a group, so that a repeated reference to a group that took no part
                // matches empty as one that is not repeated does.
                out_ += u"(?:\\g{" + GroupReference(number) + u"}";
                if (exactCase_) {
                    out_ += BackReferenceCheck(GroupReference(number));
                }
                out_ += u")";
            } else {
                // A group that has not closed yet has no text in ECMAScript: the reference is empty.
                out_ += u"(?:)";
            }
            canQuantify_ = true;
            return true;
        }
        if (e == '8' || e == '9') {
            ++i_;
            EmitLiteral(e);
            return true;
        }
    }
    EmitLiteral(CharacterEscape());
    return true;
}

} // namespace textaccess
