#include "ecma_translator.h"

#include "ecma_possessive.h"
#include "ecma_syntax.h"
#include "pcre_syntax.h"

namespace textaccess {
namespace {

// The largest count PCRE2 takes in "{n,m}".
constexpr unsigned long kMaxRepeat = 65535;

} // namespace

bool Translator::DotStarBeforeLiteral()
{
    std::size_t at = i_;
    const bool lazy = at < p_.size() && p_[at] == '?';
    if (lazy) {
        ++at;
    }
    if (at >= p_.size()) {
        return false;
    }
    const auto punctuation = [](char16_t ch) { return ch >= 0x20 && ch <= 0x7E && !IsDigit(ch) && !IsAsciiLetter(ch); };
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
    items_.back().min = 0;
    items_.back().repeats = true;
    items_.back().lazy = lazy;
    items_.back().quantified = true;
    CharSet stop;
    stop.AddRange(literal, literal);
    NoteAtom(stop);
    i_ = after;
    canQuantify_ = true;
    return true;
}

bool Translator::FinishQuantifier(unsigned long min, unsigned long max, bool repeats, bool unbounded)
{
    const bool lazy = i_ < p_.size() && p_[i_] == '?';
    if (lazy) {
        out_.push_back('?');
        ++i_;
    }
    PatternItem& item = items_.back();
    item.min = min;
    item.repeats = repeats;
    item.lazy = lazy;
    item.quantified = true;
    const bool emptyIterations =
        item.type == PatternItem::Type::Close && (min == 0 || repeats) && GroupCanMatchEmpty(items_, item.partner);
    const std::size_t quantifierEnd = out_.size();
    // Every step back into an unbounded repeat passes this callout, which counts the
    // search's work; PCRE2's own match limit does not count these steps. A repeat that never
    // gives back is written possessive, which PCRE2 cannot find out past the callout.
    if (unbounded) {
        if (possessiveRepeats_ && !lazy && item.type == PatternItem::Type::Atom) {
            pending_.push_back({items_.size() - 1, atomOut_, out_.size(), out_.back() == '*'});
        }
        out_ += u"(?C)";
    }
    if (emptyIterations) {
        RefuseEmptyIterations(items_.back(), min, max, lazy, quantifierEnd);
    }
    canQuantify_ = false;
    return true;
}

void Translator::RefuseEmptyIterations(const PatternItem& close, unsigned long min, unsigned long max, bool lazy,
                                       std::size_t quantifier)
{
    const std::size_t open = items_[close.partner].outAt;
    int start = 0;
    const bool copy = !lazy && out_.size() - open <= kMaxCopiedGroup && copies_ < kMaxCopies;
    if (max != 0 && max <= min) {
        return; // every iteration is one of the least count
    }
    if (min >= 2 && copy && !close.lookaround) {
        // The first min - 1 iterations, which may match empty, as calls of the group, whose
        // captures the iterations after them replace anyway; then a repeat of at least one. A
        // group that does not capture is made one of the translation's own to be called.
        int called = 0;
        std::u16string group;
        std::u16string calledOpen;
        if (close.group != 0) {
            group = GroupReference(close.group);
        } else {
            const std::u16string added = AddedGroup(called);
            group = AddedReference(called);
            calledOpen = added.substr(0, added.size() - 1);
        }
        std::u16string calls = u"(?:(?" + group + u")){";
        AppendNumber(calls, min - 1);
        edits_.push_back({open, 0, calls + u"}"});
        std::u16string rest = u"{1,";
        if (max != 0) {
            AppendNumber(rest, max - min + 1);
        }
        RefuseEmptyIterations(close, 1, 0, lazy, quantifier);
        edits_.push_back({close.outAt, quantifier - close.outAt, rest + u"}"});
        if (!calledOpen.empty()) {
            edits_.push_back({open, 3, calledOpen}); // "(?:"
        }
        return;
    }
    if (min >= 2) {
        return;
    }
    if (min == 1 && copy) {
        // ECMAScript takes the choices of the first iteration that take characters first, each
        // followed by more iterations, and only then the first that takes none, with no more:
        // "(?|(?:()X(?C"eS"))+|()X(?C"zS"))", the two Xs alike, numbered alike in the branch reset.
        ++copies_;
        const int copy = copiedGroups_++;
        const std::u16string added = AddedGroup(start);
        edits_.push_back({open, 0, u"(?|(?:" + added + Marked(kCopyStart, copy)});
        edits_.push_back({close.outAt, 0, Marked(kCopyEnd, copy) + u"(?C\"e" + AddedReference(start) + u"\"))"});
        edits_.push_back(
            {out_.size(), 0, u"|" + added + Marked(kCopy, copy) + u"(?C\"z" + AddedReference(start) + u"\"))"});
        return;
    }
    if (min == 0) {
        // "(?:()X(?C"eS"))*": an iteration that ends where it began fails.
        const std::u16string added = AddedGroup(start);
        edits_.push_back({open, 0, u"(?:" + added});
        edits_.push_back({close.outAt, 0, u"(?C\"e" + AddedReference(start) + u"\"))"});
        return;
    }
    // "()(?:()X(?C"fR,S"))+": so does one that does not begin where the repeat began, that is any
    // but the first, as an empty iteration ends the repeat.
    int repeat = 0;
    const std::u16string before = AddedGroup(repeat);
    const std::u16string added = AddedGroup(start);
    edits_.push_back({open, 0, before + u"(?:" + added});
    edits_.push_back({close.outAt, 0, u"(?C\"f" + AddedReference(repeat) + u"," + AddedReference(start) + u"\"))"});
}

void Translator::DecidePossessive()
{
    for (const PendingRepeat& repeat : pending_) {
        if (!RepeatNeedsNoGiveBack(items_, repeat.item, ignoreCase_)) {
            continue;
        }
        if (repeat.star) {
            // "X*+" as "(?>X++(?C)|)": the same run, metered only when it takes something.
            // Most such repeats (blanks between the parts of a tag) take nothing, and a step
            // that moves nowhere is bounded work that needs no callout. A possessive run
            // never stops inside a pair, so the callout never refuses it. ("(?:X++(?C))?+"
            // would say the same, but PCRE2 10.42 then wrongly makes a "\D?" before it
            // possessive.)
            edits_.push_back({repeat.atomOut, 0, u"(?>"});
            edits_.push_back({repeat.quantifierEnd - 1, 5, u"++(?C)|)"});
        } else {
            edits_.push_back({repeat.quantifierEnd, 0, u"+"});
        }
    }
}

bool Translator::Brace()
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
    return FinishQuantifier(min, unbounded ? 0 : max, unbounded || max > 1, unbounded || max - min > 1);
}

} // namespace textaccess
