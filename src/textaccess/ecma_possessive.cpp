#include "ecma_possessive.h"

#include <bitset>
#include <optional>
#include <vector>

#include "ecma_syntax.h"

namespace textaccess {
namespace {

// Beyond these the reading gives up, so that a long or deep pattern costs little to translate.
constexpr int kMaxNesting = 32;
constexpr int kMaxSteps = 4096;

// The characters an item may take: the ASCII ones, and one flag for all wider ones.
struct CharSet
{
    std::bitset<128> ascii;
    bool wide = false;

    void Add(const CharSet& other)
    {
        ascii |= other.ascii;
        wide = wide || other.wide;
    }
    void AddRange(char32_t first, char32_t last)
    {
        for (char32_t c = first; c <= last && c < 128; ++c) {
            ascii.set(c);
        }
        wide = wide || last >= 128;
    }
    CharSet Complement() const
    {
        CharSet set;
        set.ascii = ~ascii;
        set.wide = true;
        return set;
    }
};

CharSet Folded(CharSet set)
{
    for (char32_t c = 'a'; c <= 'z'; ++c) {
        const char32_t upper = c - 'a' + 'A';
        if (set.ascii[c] || set.ascii[upper]) {
            set.ascii.set(c);
            set.ascii.set(upper);
        }
    }
    return set;
}

bool HasLetter(const CharSet& set)
{
    for (char32_t c = 'a'; c <= 'z'; ++c) {
        if (set.ascii[c] || set.ascii[c - 'a' + 'A']) {
            return true;
        }
    }
    return false;
}

bool Overlap(const CharSet& a, const CharSet& b, bool ignoreCase)
{
    if (!ignoreCase) {
        return (a.ascii & b.ascii).any() || (a.wide && b.wide);
    }
    const CharSet foldedA = Folded(a);
    const CharSet foldedB = Folded(b);
    // Ignoring case, a wider character may pair with an ASCII letter (the Kelvin sign with "k").
    return (foldedA.ascii & foldedB.ascii).any() || (a.wide && b.wide) || (a.wide && HasLetter(foldedB)) ||
           (b.wide && HasLetter(foldedA));
}

struct Quantifier
{
    unsigned long min = 1;
    bool repeats = false;
    bool lazy = false;
    std::size_t end = 0;
};

// What a sequence may begin with, up to its first item that must take a character (complete).
struct First
{
    CharSet set;
    bool complete = false;
    bool known = true;
};

// One member of a bracketed class, or an escape outside one.
struct Member
{
    CharSet set;
    bool single = false;
    char32_t cp = 0;
};

class Reader
{
public:
    Reader(std::u16string_view pattern, bool ignoreCase) : p_(pattern), ignoreCase_(ignoreCase) {}

    bool ignoreCase() const { return ignoreCase_; }

    // The atom at `at` that takes one character, `end` after it; nothing for any other item.
    std::optional<CharSet> Atom(std::size_t at, std::size_t& end) const
    {
        if (at >= p_.size()) {
            return std::nullopt;
        }
        const char16_t c = p_[at];
        switch (c) {
        case '.': {
            CharSet set;
            set.ascii.set('\n');
            set.ascii.set('\r');
            end = at + 1;
            return set.Complement();
        }
        case '[':
            return Class(at, end);
        case '\\': {
            if (at + 1 < p_.size() && (p_[at + 1] == 'b' || p_[at + 1] == 'B')) {
                return std::nullopt;
            }
            Member member;
            if (!Escape(at, false, member, end)) {
                return std::nullopt;
            }
            return member.set;
        }
        case '(':
        case ')':
        case '|':
        case '*':
        case '+':
        case '?':
        case '^':
        case '$':
            return std::nullopt;
        case '{':
            if (IsBraceQuantifierAt(p_, at)) {
                return std::nullopt;
            }
            break;
        default:
            break;
        }
        Member member = Literal(at, end);
        return member.set;
    }

    Quantifier ReadQuantifier(std::size_t at) const
    {
        Quantifier q;
        q.end = at;
        if (at >= p_.size()) {
            return q;
        }
        const char16_t c = p_[at];
        if (c == '*' || c == '+' || c == '?') {
            q.min = c == '+' ? 1 : 0;
            q.repeats = c != '?';
            q.end = at + 1;
        } else if (c == '{' && IsBraceQuantifierAt(p_, at)) {
            std::size_t i = at + 1;
            q.min = ReadDecimal(p_, i);
            unsigned long max = q.min;
            bool unbounded = false;
            if (p_[i] == ',') {
                ++i;
                if (IsDigit(p_[i])) {
                    max = ReadDecimal(p_, i);
                } else {
                    unbounded = true;
                }
            }
            q.repeats = unbounded || max > 1;
            q.end = i + 1;
        } else {
            return q;
        }
        if (q.end < p_.size() && p_[q.end] == '?') {
            q.lazy = true;
            ++q.end;
        }
        return q;
    }

    // From `at` to the sequence's end ('|', ')' or the pattern's end, where `at` is left).
    First Sequence(std::size_t& at, int nesting)
    {
        First result;
        while (at < p_.size()) {
            if (++steps_ > kMaxSteps) {
                return Unknown();
            }
            const char16_t c = p_[at];
            if (c == '|' || c == ')') {
                return result;
            }
            if (c == '^' || c == '$') {
                ++at;
                continue;
            }
            if (c == '\\' && at + 1 < p_.size() && (p_[at + 1] == 'b' || p_[at + 1] == 'B')) {
                at += 2;
                continue;
            }
            if (c == '(') {
                const bool look = IsLookaround(at);
                const bool positive = look && p_[at + 2] == '=';
                std::size_t close = 0;
                const First body = GroupBody(at, nesting + 1, close);
                if (!body.known) {
                    return Unknown();
                }
                const Quantifier q = ReadQuantifier(close + 1);
                if (look) {
                    if (q.end != close + 1) {
                        return Unknown();
                    }
                    at = close + 1;
                    // What follows a lookahead that must take a character begins with what it takes.
                    if (positive && body.complete) {
                        result.set.Add(body.set);
                        result.complete = true;
                        return result;
                    }
                    continue;
                }
                result.set.Add(body.set);
                at = q.end;
                if (body.complete && q.min >= 1) {
                    result.complete = true;
                    return result;
                }
                continue;
            }
            std::size_t end = at;
            const std::optional<CharSet> set = Atom(at, end);
            if (!set) {
                return Unknown();
            }
            const Quantifier q = ReadQuantifier(end);
            result.set.Add(*set);
            at = q.end;
            if (q.min >= 1) {
                result.complete = true;
                return result;
            }
        }
        return result;
    }

    // The group opening at `open`: what its body may begin with, complete when every
    // alternative must take a character; `close` at its ')'.
    First GroupBody(std::size_t open, int nesting, std::size_t& close)
    {
        if (nesting > kMaxNesting) {
            return Unknown();
        }
        std::size_t at = open + 1;
        if (at < p_.size() && p_[at] == '?') {
            at += 2;
        }
        First result;
        result.complete = true;
        while (true) {
            const First alternative = Sequence(at, nesting);
            if (!alternative.known) {
                return Unknown();
            }
            result.set.Add(alternative.set);
            if (!alternative.complete) {
                result.complete = false;
            } else if (!SkipToAlternativeEnd(at)) {
                return Unknown();
            }
            if (at >= p_.size()) {
                return Unknown();
            }
            if (p_[at] == ')') {
                close = at;
                return result;
            }
            ++at;
        }
    }

    // Moves `at` to the '|' or ')' that ends the alternative it is in.
    bool SkipToAlternativeEnd(std::size_t& at)
    {
        int depth = 0;
        while (at < p_.size()) {
            if (++steps_ > kMaxSteps) {
                return false;
            }
            if (SkipEscapeOrClass(at)) {
                continue;
            }
            const char16_t c = p_[at];
            if (c == '(') {
                ++depth;
            } else if (c == ')' || c == '|') {
                if (depth == 0) {
                    return true;
                }
                if (c == ')') {
                    --depth;
                }
            }
            ++at;
        }
        return false;
    }

    // Opening positions of the groups that enclose `at`, innermost last.
    std::vector<std::size_t> Enclosing(std::size_t at) const
    {
        std::vector<std::size_t> open;
        std::size_t i = 0;
        while (i < at && i < p_.size()) {
            if (SkipEscapeOrClass(i)) {
                continue;
            }
            const char16_t c = p_[i];
            if (c == '(') {
                open.push_back(i);
            } else if (c == ')' && !open.empty()) {
                open.pop_back();
            }
            ++i;
        }
        return open;
    }

    bool IsLookaround(std::size_t open) const
    {
        return open + 2 < p_.size() && p_[open + 1] == '?' && (p_[open + 2] == '=' || p_[open + 2] == '!');
    }

private:
    static First Unknown()
    {
        First first;
        first.known = false;
        return first;
    }

    // Moves `at` past the escape or bracketed class there (to the pattern's end for a class
    // never closed); false for any other character.
    bool SkipEscapeOrClass(std::size_t& at) const
    {
        if (p_[at] == '\\') {
            at += 2;
            return true;
        }
        if (p_[at] == '[') {
            if (!SkipClass(at)) {
                at = p_.size();
            }
            return true;
        }
        return false;
    }

    bool SkipClass(std::size_t& at) const
    {
        ++at;
        while (at < p_.size() && p_[at] != ']') {
            at += p_[at] == '\\' ? 2 : 1;
        }
        if (at >= p_.size()) {
            return false;
        }
        ++at;
        return true;
    }

    Member Literal(std::size_t at, std::size_t& end) const
    {
        Member member;
        member.single = true;
        char32_t cp = p_[at];
        end = at + 1;
        if (cp >= 0xD800 && cp <= 0xDBFF && end < p_.size() && p_[end] >= 0xDC00 && p_[end] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p_[end] - 0xDC00);
            ++end;
        }
        member.cp = cp;
        member.set.AddRange(cp, cp);
        return member;
    }

    // The escape at `at` (its backslash), where it is one of those read here.
    bool Escape(std::size_t at, bool inClass, Member& member, std::size_t& end) const
    {
        if (at + 1 >= p_.size()) {
            return false;
        }
        const char16_t e = p_[at + 1];
        end = at + 2;
        member = Member{};
        CharSet set;
        switch (e) {
        case 'd':
        case 'D':
            set.AddRange('0', '9');
            member.set = e == 'd' ? set : set.Complement();
            return true;
        case 'w':
        case 'W':
            set.AddRange('a', 'z');
            set.AddRange('A', 'Z');
            set.AddRange('0', '9');
            set.AddRange('_', '_');
            member.set = e == 'w' ? set : set.Complement();
            return true;
        case 's':
        case 'S':
            set.AddRange(0x09, 0x0D);
            set.AddRange(' ', ' ');
            set.wide = true;
            member.set = e == 's' ? set : set.Complement();
            return true;
        default:
            break;
        }
        char32_t cp = 0;
        switch (e) {
        case 'n':
            cp = '\n';
            break;
        case 'r':
            cp = '\r';
            break;
        case 't':
            cp = '\t';
            break;
        case 'f':
            cp = '\f';
            break;
        case 'v':
            cp = 0x0B;
            break;
        case 'b':
            if (!inClass) {
                return false;
            }
            cp = 0x08;
            break;
        default:
            // Other letters and digits are numbered, hex or control escapes, not read here.
            if (e >= 0x80 || IsDigit(e) || IsAsciiLetter(e)) {
                return false;
            }
            cp = e;
            break;
        }
        member.single = true;
        member.cp = cp;
        member.set.AddRange(cp, cp);
        return true;
    }

    bool ClassMember(std::size_t at, Member& member, std::size_t& end) const
    {
        if (p_[at] == '\\') {
            return Escape(at, true, member, end);
        }
        member = Literal(at, end);
        return true;
    }

    std::optional<CharSet> Class(std::size_t at, std::size_t& end) const
    {
        std::size_t i = at + 1;
        const bool negated = i < p_.size() && p_[i] == '^';
        if (negated) {
            ++i;
        }
        CharSet members;
        while (true) {
            if (i >= p_.size()) {
                return std::nullopt;
            }
            if (p_[i] == ']') {
                ++i;
                break;
            }
            Member first;
            if (!ClassMember(i, first, i)) {
                return std::nullopt;
            }
            if (i + 1 < p_.size() && p_[i] == '-' && p_[i + 1] != ']') {
                Member last;
                if (!ClassMember(i + 1, last, i)) {
                    return std::nullopt;
                }
                if (first.single && last.single) {
                    if (first.cp > last.cp) {
                        return std::nullopt;
                    }
                    members.AddRange(first.cp, last.cp);
                } else {
                    members.Add(first.set);
                    members.AddRange('-', '-');
                    members.Add(last.set);
                }
            } else {
                members.Add(first.set);
            }
        }
        end = i;
        if (!negated) {
            return members;
        }
        return (ignoreCase_ ? Folded(members) : members).Complement();
    }

    std::u16string_view p_;
    bool ignoreCase_;
    int steps_ = 0;
};

} // namespace

bool RepeatNeedsNoGiveBack(std::u16string_view pattern, std::size_t atom, std::size_t after, bool ignoreCase)
{
    Reader reader(pattern, ignoreCase);
    std::size_t atomEnd = 0;
    const std::optional<CharSet> repeated = reader.Atom(atom, atomEnd);
    if (!repeated) {
        return false;
    }
    const Quantifier q = reader.ReadQuantifier(atomEnd);
    if (q.end != after || q.lazy || q.end == atomEnd) {
        return false;
    }
    std::vector<std::size_t> enclosing = reader.Enclosing(atom);
    CharSet following;
    std::size_t at = after;
    while (true) {
        const First first = reader.Sequence(at, 0);
        if (!first.known) {
            return false;
        }
        following.Add(first.set);
        if (first.complete) {
            return !Overlap(*repeated, following, reader.ignoreCase());
        }
        // The pattern's end or a top-level alternative ends the match: nothing is gained here.
        if (at >= pattern.size() || enclosing.empty()) {
            return false;
        }
        while (pattern[at] == '|') {
            ++at;
            if (!reader.SkipToAlternativeEnd(at)) {
                return false;
            }
        }
        const std::size_t open = enclosing.back();
        enclosing.pop_back();
        if (reader.IsLookaround(open)) {
            return false;
        }
        const Quantifier groupRepeat = reader.ReadQuantifier(at + 1);
        if (groupRepeat.repeats) {
            std::size_t close = 0;
            const First body = reader.GroupBody(open, 1, close);
            if (!body.known) {
                return false;
            }
            following.Add(body.set);
        }
        at = groupRepeat.end;
    }
}

} // namespace textaccess
