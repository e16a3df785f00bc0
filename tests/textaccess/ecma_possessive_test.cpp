#include "textaccess/ecma_possessive.h"

#include <gtest/gtest.h>

#include <string>

#include "textaccess/ecma_pattern.h"

namespace {

// How many repeats of the pattern the translation writes possessive: "X++", "X{n,}+", or
// "(?>X++(?C)|)" for "X*".
int PossessiveRepeats(const std::u16string& pattern, bool ignoreCase)
{
    const auto translation = textaccess::TranslateEcmaPattern(pattern, {true, ignoreCase});
    EXPECT_TRUE(translation.has_value());
    if (!translation) {
        return -1;
    }
    int count = 0;
    for (const std::u16string_view mark : {u"++(?C)", u"}+(?C)"}) {
        for (std::size_t at = translation->pcrePattern.find(mark); at != std::u16string::npos;
             at = translation->pcrePattern.find(mark, at + 1)) {
            ++count;
        }
    }
    return count;
}

struct Case
{
    const char* name;
    std::u16string pattern;
    bool ignoreCase;
    int possessive;
};

TEST(RepeatNeedsNoGiveBack, FollowersThatCannotTakeWhatTheRepeatTakes)
{
    const Case cases[] = {
        {"quoted value", u"\"[^\"]*\"", false, 1},
        {"same letter follows", u"a*a", false, 0},
        {"other letter follows", u"a*b", false, 1},
        {"plus", u"a+b", false, 1},
        {"letter of the other case, case kept", u"[a-z]*A", false, 1},
        {"letter of the other case, case ignored", u"[a-z]*A", true, 0},
        {"optional follower, then one the repeat takes", u"[^\"]*\"?x", false, 0},
        {"optional follower, then one it does not", u"[^\"x]*\"?x", false, 1},
        {"lazy repeat", u"a*?b", false, 0},
        {"pattern end", u"a*", false, 0},
        {"top-level alternative", u"a*|b", false, 0},
        {"alternative inside a group", u"(?:a*|b)c", false, 1},
        {"back reference", u"(a*)\\1", false, 0},
        {"lookahead of what it takes", u"\\w*(?=\\d)", false, 0},
        {"lookahead of what it does not", u"\\w*(?=[ <])", false, 1},
        {"negative lookahead skipped", u"x*(?!y)y", false, 1},
        {"negative lookahead skipped, same letter", u"x*(?!y)x", false, 0},
        {"repeated group starting alike", u"(?:[^<]*)*<", false, 0},
        {"both repeats of a group before its end", u"([^<]*(?:<b[^<]*)*)<", false, 2},
        {"inside a repeated group taking it", u"(?:<b[^<]*)*b", false, 0},
        {"wide characters on both sides", u"[^<]*\u4E2D", false, 0},
        {"wide character against a letter, case ignored", u"[^<a-z]*k", true, 0},
        {"hex escape in a class", u"[^\\x41]*A", false, 1},
        {"hex escape followed by itself", u"[^\\x41]*\\x42", false, 0},
        {"space class before a mark", u"\\s*=", false, 1},
        {"counted repeat", u"[0-9]{2,}x", false, 1},
        {"group is no single character", u"(ab)*c", false, 0},
        {"inside a lookahead", u"(?=a*)b", false, 0},
        {"dot star before a literal, then a repeat", u"<.*>\\s*x", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PossessiveRepeats(c.pattern, c.ignoreCase), c.possessive);
    }
}

} // namespace
