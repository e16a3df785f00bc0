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
    return EcmaTranslation{std::move(out_), groupCount_,        asciiOnly_,
                           backReference_,  std::move(numbers), groupCount_ + addedGroups_};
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
    if (exactCase_ && !ExactCaseLiteral(cp).empty()) {
        out_ += ExactCaseLiteral(cp);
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

namespace {

// Marks in the translation, which PCRE2 syntax as written here (ASCII) never holds otherwise.
constexpr char16_t kAddedOpen = 0xE000;
constexpr char16_t kAddedClose = 0xE001;
constexpr char16_t kAddedReferenceOpen = 0xE002;
constexpr char16_t kAddedReferenceClose = 0xE003;
constexpr char16_t kGroupReferenceOpen = 0xE004;
constexpr char16_t kGroupReferenceClose = 0xE005;

std::u16string MarkedNumber(char16_t open, int number, char16_t close)
{
    std::u16string marked(1, open);
    AppendNumber(marked, static_cast<unsigned long>(number));
    marked.push_back(close);
    return marked;
}

// The number after the mark at `at` up to the mark `close`, moving `at` onto that mark.
int ReadMarked(std::u16string_view text, std::size_t& at, char16_t close)
{
    int number = 0;
    for (++at; at < text.size() && text[at] != close; ++at) {
        number = number * 10 + (text[at] - '0');
    }
    return number;
}

} // namespace

std::u16string Translator::Marked(char16_t mark, int number)
{
    return MarkedNumber(mark, number, static_cast<char16_t>(mark + 1));
}

void Translator::CopyGroups()
{
    if (copiedGroups_ == 0) {
        return;
    }
    // Inner groups were marked first, so a copy of an outer one holds their copies.
    for (int copy = 0; copy < copiedGroups_; ++copy) {
        const std::u16string start = Marked(kCopyStart, copy);
        const std::u16string end = Marked(kCopyEnd, copy);
        const std::u16string place = Marked(kCopy, copy);
        const std::size_t from = out_.find(start) + start.size();
        const std::size_t to = out_.find(end);
        std::u16string text = out_.substr(from, to - from);
        out_.replace(out_.find(place), place.size(), text);
    }
    std::u16string cleaned;
    cleaned.reserve(out_.size());
    for (std::size_t i = 0; i < out_.size(); ++i) {
        const char16_t c = out_[i];
        if (c == kCopyStart || c == kCopyEnd) {
            ReadMarked(out_, i, static_cast<char16_t>(c + 1));
        } else {
            cleaned.push_back(c);
        }
    }
    out_ = std::move(cleaned);
}

std::u16string Translator::GroupReference(int ecmaGroup)
{
    return MarkedNumber(kGroupReferenceOpen, ecmaGroup, kGroupReferenceClose);
}

std::u16string Translator::AddedGroup(int& id)
{
    id = addedGroups_++;
    return u"(" + MarkedNumber(kAddedOpen, id, kAddedClose) + u")";
}

std::u16string Translator::AddedReference(int id)
{
    return MarkedNumber(kAddedReferenceOpen, id, kAddedReferenceClose);
}

std::vector<int> Translator::NumberGroups()
{
    std::vector<int> ecma(static_cast<std::size_t>(groupCount_) + 1, 0);
    std::vector<int> added(static_cast<std::size_t>(addedGroups_), 0);
    int number = 0;
    int real = 0;
    // Open groups; for a branch reset, the numbers at its start and the highest an alternative reached.
    struct Open
    {
        bool reset;
        int number;
        int real;
        int highest;
        int highestReal;
    };
    std::vector<Open> open;
    for (std::size_t i = 0; i < out_.size(); ++i) {
        const char16_t c = out_[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '|' && !open.empty() && open.back().reset) {
            Open& reset = open.back();
            reset.highest = std::max(reset.highest, number);
            reset.highestReal = std::max(reset.highestReal, real);
            number = reset.number;
            real = reset.real;
            continue;
        }
        if (c == ')' && !open.empty()) {
            if (open.back().reset) {
                number = std::max(number, open.back().highest);
                real = std::max(real, open.back().highestReal);
            }
            open.pop_back();
            continue;
        }
        if (c != '(') {
            continue;
        }
        const bool reset = i + 2 < out_.size() && out_[i + 1] == '?' && out_[i + 2] == '|';
        open.push_back({reset, number, real, number, real});
        if (i + 1 >= out_.size() || (out_[i + 1] != '?' && out_[i + 1] != '*')) {
            ++number;
            if (i + 1 < out_.size() && out_[i + 1] == kAddedOpen) {
                std::size_t at = i + 1;
                added[static_cast<std::size_t>(ReadMarked(out_, at, kAddedClose))] = number;
            } else if (real < groupCount_) {
                ecma[static_cast<std::size_t>(++real)] = number;
            }
        }
    }
    if (addedGroups_ == 0 && !backReference_) {
        return ecma;
    }
    std::u16string numbered;
    numbered.reserve(out_.size());
    for (std::size_t i = 0; i < out_.size(); ++i) {
        const char16_t c = out_[i];
        if (c == kAddedOpen) {
            ReadMarked(out_, i, kAddedClose);
        } else if (c == kAddedReferenceOpen) {
            const int id = ReadMarked(out_, i, kAddedReferenceClose);
            AppendNumber(numbered, static_cast<unsigned long>(added[static_cast<std::size_t>(id)]));
        } else if (c == kGroupReferenceOpen) {
            const int group = ReadMarked(out_, i, kGroupReferenceClose);
            AppendNumber(numbered, static_cast<unsigned long>(ecma[static_cast<std::size_t>(group)]));
        } else {
            numbered.push_back(c);
        }
    }
    out_ = std::move(numbered);
    return ecma;
}

std::optional<EcmaTranslation> TranslateEcmaPattern(std::u16string_view pattern, const EcmaOptions& options,
                                                    PatternError* error)
{
    return Translator(pattern, options).Run(error);
}

} // namespace textaccess
