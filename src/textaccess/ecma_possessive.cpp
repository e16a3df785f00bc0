#include "ecma_possessive.h"

namespace textaccess {

void CharSet::Add(const CharSet& other)
{
    ascii |= other.ascii;
    wide = wide || other.wide;
}

void CharSet::AddRange(char32_t first, char32_t last)
{
    for (char32_t c = first; c <= last && c < 128; ++c) {
        ascii.set(c);
    }
    wide = wide || last >= 128;
}

CharSet CharSet::Complement() const
{
    CharSet set;
    set.ascii = ~ascii;
    set.wide = true;
    return set;
}

CharSet CharSet::Folded() const
{
    CharSet set = *this;
    for (char32_t c = 'a'; c <= 'z'; ++c) {
        const char32_t upper = c - 'a' + 'A';
        if (set.ascii[c] || set.ascii[upper]) {
            set.ascii.set(c);
            set.ascii.set(upper);
        }
    }
    return set;
}

namespace {

using Type = PatternItem::Type;

// Beyond these the reading gives up, so that a long or deep pattern costs little to translate.
constexpr int kMaxNesting = 32;
constexpr int kMaxSteps = 4096;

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
    const CharSet foldedA = a.Folded();
    const CharSet foldedB = b.Folded();
    // Ignoring case, a wider character may pair with an ASCII letter (the Kelvin sign with "k").
    return (foldedA.ascii & foldedB.ascii).any() || (a.wide && b.wide) || (a.wide && HasLetter(foldedB)) ||
           (b.wide && HasLetter(foldedA));
}

// What a sequence may begin with, up to its first item that must take a character (complete).
struct First
{
    CharSet set;
    bool complete = false;
    bool known = true;
};

First Unknown()
{
    First first;
    first.known = false;
    return first;
}

class Reader
{
public:
    explicit Reader(const std::vector<PatternItem>& items) : items_(items) {}

    // From `at` to the sequence's end (a '|', a ')' or the pattern's end, where `at` is left).
    First Sequence(std::size_t& at, int nesting)
    {
        First result;
        while (at < items_.size()) {
            if (++steps_ > kMaxSteps) {
                return Unknown();
            }
            const PatternItem& item = items_[at];
            switch (item.type) {
            case Type::Bar:
            case Type::Close:
                return result;
            case Type::Assertion:
                ++at;
                continue;
            case Type::Open: {
                const First body = GroupBody(at, nesting + 1);
                if (!body.known) {
                    return Unknown();
                }
                const PatternItem& close = items_[item.partner];
                at = item.partner + 1;
                if (item.lookaround) {
                    if (close.quantified) {
                        return Unknown();
                    }
                    // What follows a lookahead that must take a character begins with what it takes.
                    if (item.positive && body.complete) {
                        result.set.Add(body.set);
                        result.complete = true;
                        return result;
                    }
                    continue;
                }
                result.set.Add(body.set);
                if (body.complete && close.min >= 1) {
                    result.complete = true;
                    return result;
                }
                continue;
            }
            case Type::Atom:
                if (!item.known) {
                    return Unknown();
                }
                result.set.Add(item.set);
                ++at;
                if (item.min >= 1) {
                    result.complete = true;
                    return result;
                }
                continue;
            }
        }
        return result;
    }

    // The group opening at `open`: what its body may begin with, complete when every
    // alternative must take a character.
    First GroupBody(std::size_t open, int nesting)
    {
        if (nesting > kMaxNesting) {
            return Unknown();
        }
        std::size_t at = open + 1;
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
            } else {
                SkipToAlternativeEnd(at);
            }
            if (at >= items_.size()) {
                return Unknown();
            }
            if (items_[at].type == Type::Close) {
                return result;
            }
            ++at;
        }
    }

    // Moves `at` to the '|' or ')' that ends the alternative it is in (or to the pattern's end).
    void SkipToAlternativeEnd(std::size_t& at) const
    {
        while (at < items_.size() && items_[at].type != Type::Bar && items_[at].type != Type::Close) {
            at = items_[at].type == Type::Open ? items_[at].partner + 1 : at + 1;
        }
    }

    // Opening items of the groups that enclose `at`, innermost last.
    std::vector<std::size_t> Enclosing(std::size_t at) const
    {
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < at; ++i) {
            if (items_[i].type == Type::Open) {
                open.push_back(i);
            } else if (items_[i].type == Type::Close) {
                open.pop_back();
            }
        }
        return open;
    }

private:
    const std::vector<PatternItem>& items_;
    int steps_ = 0;
};

} // namespace

bool GroupCanMatchEmpty(const std::vector<PatternItem>& items, std::size_t open)
{
    if (items[open].lookaround) {
        return true;
    }
    // Some alternative all of whose items may take nothing.
    bool empty = true;
    for (std::size_t at = open + 1; at < items[open].partner;) {
        const PatternItem& item = items[at];
        switch (item.type) {
        case Type::Bar:
            if (empty) {
                return true;
            }
            empty = true;
            ++at;
            break;
        case Type::Open:
            empty = empty && (items[item.partner].min == 0 || GroupCanMatchEmpty(items, at));
            at = item.partner + 1;
            break;
        case Type::Atom:
            empty = empty && (item.min == 0 || !item.known);
            ++at;
            break;
        default:
            ++at;
            break;
        }
    }
    return empty;
}

bool RepeatNeedsNoGiveBack(const std::vector<PatternItem>& items, std::size_t repeated, bool ignoreCase)
{
    const PatternItem& atom = items[repeated];
    if (atom.type != Type::Atom || !atom.known || !atom.repeats || atom.lazy) {
        return false;
    }
    Reader reader(items);
    std::vector<std::size_t> enclosing = reader.Enclosing(repeated);
    CharSet following;
    std::size_t at = repeated + 1;
    while (true) {
        const First first = reader.Sequence(at, 0);
        if (!first.known) {
            return false;
        }
        following.Add(first.set);
        if (first.complete) {
            return !Overlap(atom.set, following, ignoreCase);
        }
        // The pattern's end or a top-level alternative ends the match: nothing is gained here.
        if (at >= items.size() || enclosing.empty()) {
            return false;
        }
        while (items[at].type == Type::Bar) {
            ++at;
            reader.SkipToAlternativeEnd(at);
            if (at >= items.size()) {
                return false;
            }
        }
        const std::size_t open = enclosing.back();
        enclosing.pop_back();
        if (items[open].lookaround) {
            return false;
        }
        const PatternItem& close = items[at];
        if (close.repeats) {
            const First body = reader.GroupBody(open, 1);
            if (!body.known) {
                return false;
            }
            following.Add(body.set);
        }
        at = at + 1;
    }
}

} // namespace textaccess
