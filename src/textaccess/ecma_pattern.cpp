#include "ecma_pattern.h"

#include <algorithm>
#include <vector>

#include "ecma_case.h"
#include "ecma_syntax.h"
#include "gbk_byte_forms.h"
#include "pcre_syntax.h"
#include "text/unicode.h"

namespace textaccess {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
// The largest count PCRE2 takes in "{n,m}".
constexpr unsigned long kMaxRepeat = 65535;
constexpr std::u16string_view kLineTerminators = u"\\x{a}\\x{d}\\x{2028}\\x{2029}";

// One member of a bracketed class: a single character or one of the class escapes.
struct ClassAtom {
    char16_t classEscape = 0; // 'd', 'D', 'w', 'W', 's', 'S' or 0
    char32_t cp = 0;
};

class Translator
{
public:
    Translator(std::u16string_view pattern, const EcmaOptions& options)
        : p_(pattern), multiline_(options.multiline), units_(options.units),
          exactCase_(options.ignoreCase && options.units == SubjectUnits::CodePoints),
          lineTerminators_(units_ == SubjectUnits::GbkBytes ? u"\\x{a}\\x{d}" : kLineTerminators),
          maxCharacter_(units_ == SubjectUnits::CodePoints ? kMaxCodePoint : 0xFFFF),
          anyCharacter_(units_ == SubjectUnits::CodePoints ? u"\\x{0}-\\x{10ffff}" : u"\\x{0}-\\x{ffff}")
    {
    }

    std::optional<EcmaTranslation> Run(PatternError* error)
    {
        groupCount_ = CountCapturingGroups(p_);
        out_.reserve(p_.size() * 4);
        bool valid = true;
        while (valid && i_ < p_.size()) {
            valid = Step();
        }
        if (error != nullptr) {
            *error = valid && depth_ == 0 ? PatternError::None : error_;
        }
        if (!valid || depth_ != 0) {
            return std::nullopt;
        }
        return EcmaTranslation{std::move(out_), groupCount_, asciiOnly_, backReference_};
    }

private:
    char32_t ReadCodePoint()
    {
        const char32_t cp = text::NextUtf16CodePoint(p_, i_);
        ++i_;
        return cp;
    }

    void EmitLiteral(char32_t cp)
    {
        Name(cp);
        if (exactCase_ && !ExactCaseLiteral(cp).empty()) {
            out_ += ExactCaseLiteral(cp);
        } else if (cp < 0x80 && (IsDigit(static_cast<char16_t>(cp)) || IsAsciiLetter(cp))) {
            out_.push_back(static_cast<char16_t>(cp));
        } else if (units_ == SubjectUnits::CodeUnits && cp > 0xFFFF) {
            AppendHex(out_, text::HighSurrogateOf(cp));
            AppendHex(out_, text::LowSurrogateOf(cp));
        } else if (text::IsSurrogate(cp) && units_ == SubjectUnits::CodePoints) {
            // A lone surrogate never occurs in a subject decoded from text.
            out_ += u"[^" + anyCharacter_ + u"]";
        } else {
            AppendHex(out_, cp);
        }
        canQuantify_ = true;
    }

    void Name(char32_t cp)
    {
        if (cp >= 0x80) {
            asciiOnly_ = false;
        }
    }

    bool Step()
    {
        const char16_t c = p_[i_];
        if (c != '*' && c != '+') {
            // The forms kept for a repeat serve only the step right after their atom.
            dotEnd_ = std::u16string::npos;
            byteWiseEnd_ = std::u16string::npos;
        }
        switch (c) {
        case '|':
            ++i_;
            out_.push_back('|');
            canQuantify_ = false;
            return true;
        case '(':
            return OpenGroup();
        case ')':
            if (depth_ == 0) {
                return false;
            }
            --depth_;
            openGroups_.pop_back();
            ++i_;
            out_.push_back(')');
            canQuantify_ = true;
            return true;
        case '^':
            ++i_;
            out_ += multiline_ ? u"(?<![^" + lineTerminators_ + u"])" : u"\\A";
            canQuantify_ = false;
            return true;
        case '$':
            ++i_;
            out_ += multiline_ ? u"(?![^" + lineTerminators_ + u"])" : u"\\z";
            canQuantify_ = false;
            return true;
        case '.':
            ++i_;
            dotStart_ = out_.size();
            if (bytes()) {
                EmitByteForm(DotOverBytes(lineTerminators_));
            } else {
                out_ += u"[^" + lineTerminators_ + u"]";
            }
            dotEnd_ = out_.size();
            canQuantify_ = true;
            return true;
        case '*':
        case '+':
        case '?':
            if (!canQuantify_) {
                return false;
            }
            ++i_;
            if (c == '*' && out_.size() == dotEnd_ && DotStarBeforeLiteral()) {
                return true;
            }
            if (c != '?' && out_.size() == byteWiseEnd_) {
                // Repeated over GBK bytes, a class that takes every pair takes bytes: where the
                // repeat stops inside a pair, the callout after it refuses to go on.
                out_.resize(byteWiseStart_);
                out_ += byteWise_;
            }
            dotEnd_ = std::u16string::npos;
            byteWiseEnd_ = std::u16string::npos;
            out_.push_back(c);
            return FinishQuantifier(c != '?');
        case '{':
            return Brace();
        case '[':
            return Class();
        case '\\':
            return AtomEscape();
        default:
            EmitLiteral(ReadCodePoint());
            return true;
        }
    }

    // ".*" (i_ after the "*") directly followed by one printable ASCII punctuation character L
    // that is not repeated becomes "(?:[^terminators L]*+L)+": the same stops in the same order
    // (from the line's last L backwards; forwards when lazy), reached from one L to the next
    // in one step instead of one character at a time. The callout then runs once per L.
    bool DotStarBeforeLiteral()
    {
        std::size_t at = i_;
        const bool lazy = at < p_.size() && p_[at] == '?';
        if (lazy) {
            ++at;
        }
        if (at >= p_.size()) {
            return false;
        }
        const auto punctuation = [](char16_t ch) {
            return ch >= 0x20 && ch <= 0x7E && !IsDigit(ch) && !IsAsciiLetter(ch);
        };
        char16_t literal = p_[at];
        std::size_t after = at + 1;
        if (literal == '\\') {
            if (at + 1 >= p_.size()) {
                return false;
            }
            literal = p_[at + 1];
            after = at + 2;
        } else if (std::u16string_view(u"^$\\.*+?()[]{}|").find(literal) != std::u16string_view::npos) {
            return false;
        }
        if (!punctuation(literal)) {
            return false;
        }
        if (after < p_.size() &&
            (p_[after] == '*' || p_[after] == '+' || p_[after] == '?' || IsBraceQuantifierAt(p_, after))) {
            return false;
        }
        out_.resize(dotStart_);
        out_ += u"(?:[^" + lineTerminators_;
        AppendHex(out_, literal);
        out_ += u"]*+(?C)";
        AppendHex(out_, literal);
        out_ += lazy ? u")+?" : u")+";
        i_ = after;
        canQuantify_ = true;
        return true;
    }

    bool OpenGroup()
    {
        if (i_ + 1 < p_.size() && p_[i_ + 1] == '?') {
            if (i_ + 2 >= p_.size()) {
                return false;
            }
            const char16_t kind = p_[i_ + 2];
            if (kind != ':' && kind != '=' && kind != '!') {
                return false;
            }
            out_ += u"(?";
            out_.push_back(kind);
            i_ += 3;
            openGroups_.push_back(0);
        } else {
            out_.push_back('(');
            ++i_;
            openGroups_.push_back(++opened_);
        }
        ++depth_;
        canQuantify_ = false;
        return true;
    }

    bool FinishQuantifier(bool unbounded)
    {
        if (i_ < p_.size() && p_[i_] == '?') {
            out_.push_back('?');
            ++i_;
        }
        // Every step back into an unbounded repeat passes this callout, which counts the
        // search's work; PCRE2's own match limit does not count these steps.
        if (unbounded) {
            out_ += u"(?C)";
        }
        canQuantify_ = false;
        return true;
    }

    // "{n}", "{n,}" or "{n,m}" is a quantifier; any other "{" is a literal character.
    bool Brace()
    {
        std::size_t at = i_ + 1;
        if (at >= p_.size() || !IsDigit(p_[at])) {
            ++i_;
            EmitLiteral('{');
            return true;
        }
        const unsigned long min = ReadDecimal(p_, at);
        unsigned long max = min;
        bool unbounded = false;
        if (at < p_.size() && p_[at] == ',') {
            ++at;
            if (at < p_.size() && IsDigit(p_[at])) {
                max = ReadDecimal(p_, at);
            } else {
                unbounded = true;
            }
        }
        if (at >= p_.size() || p_[at] != '}') {
            ++i_;
            EmitLiteral('{');
            return true;
        }
        if (!canQuantify_ || (!unbounded && max < min)) {
            return false;
        }
        if (min > kMaxRepeat || (!unbounded && max > kMaxRepeat)) {
            error_ = PatternError::RepeatTooLarge;
            return false;
        }
        i_ = at + 1;
        out_.push_back('{');
        AppendNumber(out_, min);
        if (unbounded) {
            out_.push_back(',');
        } else if (max != min) {
            out_.push_back(',');
            AppendNumber(out_, max);
        }
        out_.push_back('}');
        return FinishQuantifier(unbounded || max - min > 1);
    }

    // Legacy octal escape at i_: up to three octal digits with a value of at most 0377.
    char32_t ReadOctal()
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

    // "\xHH" or "\uHHHH" at i_ (pointing at the letter); a surrogate pair written as two
    // "\u" escapes is one character. Without the full digits the letter stands for itself.
    char32_t ReadHexEscape()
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
        if (letter == 'u' && text::IsHighSurrogate(value) && i_ + 1 < p_.size() && p_[i_] == '\\' &&
            p_[i_ + 1] == 'u' && ReadHexDigits(p_, i_ + 2, 4, low) && text::IsLowSurrogate(low)) {
            i_ += 6;
            return text::CombineSurrogates(value, low);
        }
        return value;
    }

    // The escapes that stand for one character alike inside and outside brackets; i_ points
    // at the character after the backslash.
    char32_t CharacterEscape()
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

    bool AtomEscape()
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
                const auto number = static_cast<int>(n);
                const bool closed = number <= opened_ && std::find(openGroups_.begin(), openGroups_.end(), number) ==
                                                             openGroups_.end();
                if (closed) {
                    backReference_ = true;
                    // In a group, so that a repeated reference to a group that took no part
                    // matches empty as one that is not repeated does.
                    out_ += u"(?:\\g{";
                    AppendNumber(out_, n);
                    out_ += u"})";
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

    // One member of a bracketed class at i_; false when the pattern ends inside it.
    bool ReadClassAtom(ClassAtom& atom)
    {
        atom = ClassAtom{};
        if (p_[i_] != '\\') {
            atom.cp = ReadCodePoint();
            return true;
        }
        if (i_ + 1 >= p_.size()) {
            return false;
        }
        const char16_t e = p_[i_ + 1];
        switch (e) {
        case 'd':
        case 'D':
        case 'w':
        case 'W':
        case 's':
        case 'S':
            atom.classEscape = e;
            i_ += 2;
            return true;
        case 'b':
            atom.cp = 0x08;
            i_ += 2;
            return true;
        case 'c': {
            const char16_t next = i_ + 2 < p_.size() ? p_[i_ + 2] : 0;
            if (IsAsciiLetter(next) || IsDigit(next) || next == '_') {
                atom.cp = next % 32;
                i_ += 3;
            } else {
                atom.cp = '\\'; // the "c" is read as the next member
                ++i_;
            }
            return true;
        }
        default:
            ++i_;
            atom.cp = CharacterEscape();
            return true;
        }
    }

    bool Class()
    {
        ++i_;
        bool negated = false;
        if (i_ < p_.size() && p_[i_] == '^') {
            negated = true;
            ++i_;
        }
        std::vector<CodeRange> ranges;
        std::u16string escapes;
        const auto add = [&](const ClassAtom& atom) {
            if (atom.classEscape == 0) {
                Name(atom.cp);
                ranges.emplace_back(atom.cp, atom.cp);
            } else if ((atom.classEscape == 's' || atom.classEscape == 'S') && !bytes()) {
                std::vector<CodeRange> spaces(kSpaceRanges.begin(), kSpaceRanges.end());
                const auto set = atom.classEscape == 's' ? spaces : ComplementRanges(spaces, maxCharacter_);
                ranges.insert(ranges.end(), set.begin(), set.end());
            } else {
                escapes.push_back('\\');
                escapes.push_back(atom.classEscape);
            }
        };
        while (true) {
            if (i_ >= p_.size()) {
                return false;
            }
            if (p_[i_] == ']') {
                ++i_;
                break;
            }
            ClassAtom first;
            if (!ReadClassAtom(first)) {
                return false;
            }
            if (i_ + 1 < p_.size() && p_[i_] == '-' && p_[i_ + 1] != ']') {
                ++i_;
                ClassAtom last;
                if (!ReadClassAtom(last)) {
                    return false;
                }
                if (first.classEscape != 0 || last.classEscape != 0) {
                    // A class escape cannot bound a range: both ends and the "-" are members.
                    add(first);
                    add(ClassAtom{0, '-'});
                    add(last);
                } else if (first.cp > last.cp) {
                    return false;
                } else {
                    Name(last.cp);
                    ranges.emplace_back(first.cp, last.cp);
                }
            } else {
                add(first);
            }
        }
        if (bytes()) {
            EmitByteForm(ClassOverBytes(negated, ranges, escapes));
            canQuantify_ = true;
            return true;
        }
        std::u16string written = negated ? u"[^" : u"[";
        AppendRanges(written, ranges, codeUnits());
        written += escapes;
        if (written.size() == (negated ? 2u : 1u)) {
            // "[]" never matches, "[^]" matches any character, line breaks included.
            written = (negated ? u"[" : u"[^") + anyCharacter_ + u"]";
        } else {
            written.push_back(']');
        }
        out_ += exactCase_ ? ExactCaseClass(std::move(written), negated, ranges, escapes) : written;
        canQuantify_ = true;
        return true;
    }

    // A form over GBK bytes; a repeat right after it takes its byte-wise form, where it has one.
    void EmitByteForm(const ByteForm& form)
    {
        const std::size_t start = out_.size();
        out_ += form.form;
        if (!form.byteWise.empty()) {
            byteWiseStart_ = start;
            byteWiseEnd_ = out_.size();
            byteWise_ = form.byteWise;
        }
    }

    bool bytes() const { return units_ == SubjectUnits::GbkBytes; }

    bool codeUnits() const { return units_ != SubjectUnits::CodePoints; }

    std::u16string_view p_;
    bool multiline_;
    SubjectUnits units_;
    bool exactCase_;
    std::u16string lineTerminators_;
    char32_t maxCharacter_;
    std::u16string anyCharacter_;
    bool asciiOnly_ = true;
    bool backReference_ = false;
    PatternError error_ = PatternError::Syntax;
    std::size_t i_ = 0;
    std::u16string out_;
    int groupCount_ = 0;
    int depth_ = 0;
    int opened_ = 0;
    std::vector<int> openGroups_; // group numbers of the open groups, 0 for the others
    bool canQuantify_ = false;
    std::size_t dotStart_ = 0;
    std::size_t dotEnd_ = std::u16string::npos;
    std::size_t byteWiseStart_ = 0;
    std::size_t byteWiseEnd_ = std::u16string::npos;
    std::u16string byteWise_;
};

} // namespace

std::optional<EcmaTranslation> TranslateEcmaPattern(std::u16string_view pattern, const EcmaOptions& options,
                                                    PatternError* error)
{
    return Translator(pattern, options).Run(error);
}

} // namespace textaccess
