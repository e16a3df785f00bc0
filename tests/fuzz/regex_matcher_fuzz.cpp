#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "search/search_texts.h"
#include "textaccess/regex_matcher.h"

// Input: one control byte, then the rest. Bit 0 of the control byte chooses the mode: the
// detail page's link pattern over the rest as a subject, or the rest as a pattern over fixed
// subjects. The other bits choose the search flags.
namespace {

// The link pattern the detail page searches with.
constexpr std::string_view kLinkPattern = search::kLinkPattern;

const char* const kSubjects[] = {
    "",
    "<a href=\"http://u.cn/1\" target=\"_blank\">abcd</a>\n<A HREF='x'>\xCC\xE1\xC8\xA1\xC2\xEB</A>",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\r\n\xA1\xA1 \xA3\xBA x\x80y \x94\x39\xFC\x36",
    // ASCII and high pairs only, searched as GBK bytes.
    "<a href=\"http://u.cn/\xD6\xD0\">\xA1\xA1\xD6\xD0 x1</a>\n\xCE\xC4\xD6\xD0\xD6\xD0"
    "abc\xA1\xA1\xA1\xA1_\xA3\xE1\xA3\xC1"
    "\r\n<b>\xC3\xDC\xC2\xEB 1234</b>",
};

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

void Exercise(textaccess::RegexMatcher& matcher, bool found)
{
    const int count = matcher.MatchCount();
    Check(count >= 0);
    Check(found || count == 0);
    Check(found == (matcher.LastFailure() == textaccess::RegexMatcher::Failure::None));
    const int groups = matcher.SubMatchCount();
    int previous = 0;
    for (int i = 0; i <= count + 1 && i < 64; ++i) {
        int position = 0;
        matcher.GetMatchText(i, &position);
        Check(position >= -2);
        if (i >= 1 && i <= count) {
            // Matches never overlap: each starts where or after the one before.
            Check(position >= previous);
            previous = position;
        }
        for (int g = 0; g <= groups + 1 && g < 16; ++g) {
            matcher.GetSubMatchText(i, g, &position);
            Check(position >= -2);
        }
    }
    matcher.ReplaceMatches("[$1|$&|$$|$`|$'|$12]");
    const auto copy = matcher.Clone();
    Check(copy->MatchCount() == count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t control = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool caseSensitive = (control & 2) != 0;
    const bool multiline = (control & 4) == 0;
    const bool global = (control & 8) == 0;
    const bool quoteMarkers = (control & 16) != 0;
    textaccess::RegexMatcher matcher;
    if ((control & 1) == 0) {
        const bool found = matcher.Search(kLinkPattern, rest, caseSensitive, multiline, global, quoteMarkers);
        Check(found);
        Exercise(matcher, found);
    } else {
        for (const char* subject : kSubjects) {
            const bool found = matcher.Search(rest, subject, caseSensitive, multiline, global, quoteMarkers);
            Exercise(matcher, found);
        }
    }
    return 0;
}
