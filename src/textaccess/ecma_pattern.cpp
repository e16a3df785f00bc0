#include "ecma_translator.h"

#include <algorithm>

#include "ecma_case.h"
#include "ecma_syntax.h"
#include "pcre_syntax.h"
#include "text/unicode.h"

namespace textaccess {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr std::u16string_view kLineTerminators = u"\\x{a}\\x{d}\\x{2028}\\x{2029}";

} // namespace

Translator::Translator(std::u16string_view pattern, const EcmaOptions& options)
    : p_(pattern), multiline_(options.multiline), units_(options.units),
      exactCase_(options.ignoreCase && options.units == SubjectUnits::CodePoints), ignoreCase_(options.ignoreCase),
      possessiveRepeats_(options.possessiveRepeats),
      lineTerminators_(units_ == SubjectUnits::GbkBytes ? u"\\x{a}\\x{d}" : kLineTerminators),
      maxCharacter_(units_ == SubjectUnits::CodePoints ? kMaxCodePoint : 0xFFFF),
      anyCharacter_(units_ == SubjectUnits::CodePoints ? u"\\x{0}-\\x{10ffff}" : u"\\x{0}-\\x{ffff}")
{
}

std::optional<EcmaTranslation> Translator::Run(PatternError* error)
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
    DecidePossessive();
    ApplyEdits();
    CopyGroups();
    std::vector<int> numbers = NumberGroups();
    return EcmaTranslation{std::move(out_), groupCount_, asciiOnly_, backReference_, std::move(numbers)};
}

char32_t Translator::ReadCodePoint()
{
    const char32_t cp = text::NextUtf16CodePoint(p_, i_);
    ++i_;
    return cp;
}

void Translator::EmitLiteral(char32_t cp)
{
    Name(cp);
    CharSet set;
    set.AddRange(cp, cp);
    NoteAtom(set);
    if (const std::u16string exact = exactCase_ ? ExactCaseLiteral(cp) : std::u16string(); !exact.empty()) {
        out_ += exact;
    } else if (exactCase_ && cp > 0xFFFF) {
        // ECMAScript folds the case of BMP characters only.
        out_ += u"(?-i:";
        AppendHex(out_, cp);
        out_.push_back(')');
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

void Translator::Name(char32_t cp)
{
    if (cp >= 0x80) {
        asciiOnly_ = false;
    }
}

bool Translator::Step()
{
    const char16_t c = p_[i_];
    if (c != '*' && c != '+') {
        // The forms kept for a repeat serve only the step right after their atom.
        dotEnd_ = std::u16string::npos;
        byteWiseEnd_ = std::u16string::npos;
    }
    if (c != '*' && c != '+' && c != '?' && !(c == '{' && IsBraceQuantifierAt(p_, i_))) {
        atomOut_ = out_.size();
    }
    switch (c) {
    case '|':
        ++i_;
        NoteItem(PatternItem::Type::Bar);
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
        ++i_;
        out_.push_back(')');
        NoteItem(PatternItem::Type::Close);
        items_.back().group = openGroups_.back();
        openGroups_.pop_back();
        canQuantify_ = true;
        return true;
    case '^':
        ++i_;
        NoteItem(PatternItem::Type::Assertion);
        out_ += multiline_ ? u"(?<![^" + lineTerminators_ + u"])" : u"\\A";
        canQuantify_ = false;
        return true;
    case '$':
        ++i_;
        NoteItem(PatternItem::Type::Assertion);
        out_ += multiline_ ? u"(?![^" + lineTerminators_ + u"])" : u"\\z";
        canQuantify_ = false;
        return true;
    case '.': {
        ++i_;
        CharSet terminators;
        terminators.AddRange('\n', '\n');
        terminators.AddRange('\r', '\r');
        NoteAtom(terminators.Complement());
        dotStart_ = out_.size();
        if (bytes()) {
            EmitByteForm(DotOverBytes(lineTerminators_));
        } else {
            out_ += u"[^" + lineTerminators_ + u"]";
        }
        dotEnd_ = out_.size();
        canQuantify_ = true;
        return true;
    }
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
        return FinishQuantifier(c == '+' ? 1 : 0, c == '?' ? 1 : 0, c != '?', c != '?');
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

bool Translator::OpenGroup()
{
    if (i_ + 1 < p_.size() && p_[i_ + 1] == '?') {
        if (i_ + 2 >= p_.size()) {
            return false;
        }
        const char16_t kind = p_[i_ + 2];
        if (kind != ':' && kind != '=' && kind != '!') {
            return false;
        }
        NoteItem(PatternItem::Type::Open);
        out_ += u"(?";
        out_.push_back(kind);
        i_ += 3;
        openGroups_.push_back(0);
        items_.back().lookaround = kind != ':';
        items_.back().positive = kind == '=';
    } else {
        NoteItem(PatternItem::Type::Open);
        out_.push_back('(');
        ++i_;
        openGroups_.push_back(++opened_);
    }
    ++depth_;
    canQuantify_ = false;
    return true;
}

void Translator::EmitByteForm(const ByteForm& form)
{
    const std::size_t start = out_.size();
    out_ += form.form;
    if (!form.byteWise.empty()) {
        byteWiseStart_ = start;
        byteWiseEnd_ = out_.size();
        byteWise_ = form.byteWise;
    }
}

void Translator::NoteItem(PatternItem::Type type)
{
    PatternItem item;
    item.type = type;
    item.outAt = out_.size();
    if (type == PatternItem::Type::Open) {
        openItems_.push_back(items_.size());
    } else if (type == PatternItem::Type::Close) {
        PatternItem& open = items_[openItems_.back()];
        openItems_.pop_back();
        open.partner = items_.size();
        item.partner = &open - items_.data();
        item.lookaround = open.lookaround;
        item.positive = open.positive;
    }
    items_.push_back(item);
}

void Translator::NoteAtom(const CharSet& set, bool known)
{
    PatternItem item;
    item.set = set;
    item.known = known;
    items_.push_back(item);
}

void Translator::ApplyEdits()
{
    // From the end backwards, so that each edit's position still holds; of edits at one place the
    // one made first ends up first.
    std::reverse(edits_.begin(), edits_.end());
    std::stable_sort(edits_.begin(), edits_.end(), [](const OutEdit& a, const OutEdit& b) { return a.at > b.at; });
    for (const OutEdit& edit : edits_) {
        out_.replace(edit.at, edit.erase, edit.insert);
    }
    edits_.clear();
}

std::optional<EcmaTranslation> TranslateEcmaPattern(std::u16string_view pattern, const EcmaOptions& options,
                                                    PatternError* error)
{
    return Translator(pattern, options).Run(error);
}

} // namespace textaccess
