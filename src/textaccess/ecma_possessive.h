#pragma once

#include <bitset>
#include <cstddef>
#include <vector>

// Whether a greedy repeat may be made possessive without changing what the pattern matches:
// when nothing that can follow the repeat can begin with a character the repeat takes, giving
// a character back can never lead to a match. PCRE2 finds this itself, but not past the callout
// that follows each metered repeat; a possessive repeat also never steps back through the
// callout one character at a time. The answer comes from what the translation noted of each
// item of the pattern as it read it; the pattern text is not read again.
namespace textaccess {

// The characters an item may take: the ASCII ones, and one flag for all wider ones.
struct CharSet
{
    std::bitset<128> ascii;
    bool wide = false;

    void Add(const CharSet& other);
    void AddRange(char32_t first, char32_t last);
    CharSet Complement() const;
    // With both cases of every ASCII letter it holds.
    CharSet Folded() const;
};

// One item of the pattern, in the order the pattern names them.
struct PatternItem
{
    enum class Type : unsigned char { Atom, Assertion, Open, Close, Bar };
    Type type = Type::Atom;
    // Atom: what it may take, unless `known` is false (a back reference).
    CharSet set;
    bool known = true;
    // Open and Close: a lookahead, and whether it is a positive one.
    bool lookaround = false;
    bool positive = false;
    // Open and Close: the other end of the group, and where its "(" or after its ")" is in the
    // translation before any later change.
    std::size_t partner = 0;
    std::size_t outAt = 0;
    // Close: the number of a capturing group, 0 for any other.
    int group = 0;
    // Atom and Close: the quantifier after it; min 1 without repeating when there is none.
    unsigned long min = 1;
    bool repeats = false;
    bool lazy = false;
    bool quantified = false;
};

// The atom at `repeated`, with a greedy quantifier that repeats it: may it be possessive? False
// whenever the answer is not certain (the sets are over-estimated; a back reference, a quantified
// lookahead or a nesting deeper than the reading follows gives up).
bool RepeatNeedsNoGiveBack(const std::vector<PatternItem>& items, std::size_t repeated, bool ignoreCase);

// Whether one iteration of the group opening at `open` may match the empty string (when unsure: true).
bool GroupCanMatchEmpty(const std::vector<PatternItem>& items, std::size_t open);

} // namespace textaccess
