#include "textaccess/ecma_possessive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case
{
    const char* name;
    std::u16string pattern;
    // The repeated atom and the end of its quantifier.
    std::size_t atom;
    std::size_t after;
    bool ignoreCase;
    bool possessive;
};

TEST(RepeatNeedsNoGiveBack, FollowersThatCannotTakeWhatTheRepeatTakes)
{
    const Case cases[] = {
        {"quoted value", u"\"[^\"]*\"", 1, 6, false, true},
        {"same letter follows", u"a*a", 0, 2, false, false},
        {"other letter follows", u"a*b", 0, 2, false, true},
        {"letter of the other case, case kept", u"[a-z]*A", 0, 6, false, true},
        {"letter of the other case, case ignored", u"[a-z]*A", 0, 6, true, false},
        {"optional follower, then one the repeat takes", u"[^\"]*\"?x", 0, 5, false, false},
        {"optional follower, then one it does not", u"[^\"x]*\"?x", 0, 6, false, true},
        {"lazy repeat", u"a*?b", 0, 3, false, false},
        {"pattern end", u"a*", 0, 2, false, false},
        {"top-level alternative", u"a*|b", 0, 2, false, false},
        {"alternative inside a group", u"(?:a*|b)c", 3, 5, false, true},
        {"back reference", u"(a*)\\1", 1, 3, false, false},
        {"lookahead of what it takes", u"\\w*(?=\\d)", 0, 3, false, false},
        {"lookahead of what it does not", u"\\w*(?=[ <])", 0, 3, false, true},
        {"negative lookahead skipped", u"x*(?!y)y", 0, 2, false, true},
        {"negative lookahead skipped, same letter", u"x*(?!y)x", 0, 2, false, false},
        {"repeated group starting alike", u"(?:[^<]*)*<", 3, 8, false, false},
        {"repeated group, then the end", u"([^<]*(?:<b[^<]*)*)<", 1, 6, false, true},
        {"inside a repeated group", u"([^<]*(?:<b[^<]*)*)<", 11, 16, false, true},
        {"inside a repeated group taking it", u"(?:<b[^<]*)*b", 5, 10, false, false},
        {"wide characters on both sides", u"[^<]*\u4E2D", 0, 5, false, false},
        {"wide character against a letter, case ignored", u"[^<a-z]*k", 0, 8, true, false},
        {"escape not read", u"[^\\x41]*A", 0, 8, false, false},
        {"space class before a mark", u"\\s*=", 0, 3, false, true},
        {"counted repeat", u"[0-9]{2,}x", 0, 9, false, true},
        {"quantifier not ending there", u"a*b", 0, 1, false, false},
        {"group is no single character", u"(ab)*c", 0, 5, false, false},
        {"inside a lookahead", u"(?=a*)b", 3, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textaccess::RepeatNeedsNoGiveBack(c.pattern, c.atom, c.after, c.ignoreCase), c.possessive);
    }
}

} // namespace
