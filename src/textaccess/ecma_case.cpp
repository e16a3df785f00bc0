#include "ecma_case.h"

#include <algorithm>

namespace textaccess {
namespace {

// The characters PCRE2 pairs ignoring case, in the groups ECMAScript pairs them in.
struct CaseGroup
{
    std::u16string_view members;
    std::u16string_view exact; // the group as exact class members
};

constexpr CaseGroup kGroups[] = {
    {u"kK", u"kK"},
    {u"\u212A", u"\\x{212a}"},
    {u"sS", u"sS"},
    {u"\u017F", u"\\x{17f}"},
    {u"\u03A9\u03C9", u"\\x{3a9}\\x{3c9}"},
    {u"\u2126", u"\\x{2126}"},
    {u"\u00C5\u00E5", u"\\x{c5}\\x{e5}"},
    {u"\u212B", u"\\x{212b}"},
    {u"\u0398\u03B8\u03D1", u"\\x{398}\\x{3b8}\\x{3d1}"},
    {u"\u03F4", u"\\x{3f4}"},
    {u"\u00DF", u"\\x{df}"},
    {u"\u1E9E", u"\\x{1e9e}"},
};

// Every character of the groups, as one class.
constexpr std::u16string_view kAllMembers =
    u"[kKsS\\x{17f}\\x{212a}\\x{3a9}\\x{3c9}\\x{2126}\\x{c5}\\x{e5}\\x{212b}\\x{398}\\x{3b8}\\x{3d1}\\x{3f4}"
    u"\\x{df}\\x{1e9e}]";

bool InRanges(const std::vector<CodeRange>& ranges, char32_t cp)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const CodeRange& r) { return cp >= r.first && cp <= r.second; });
}

// Whether a class escape ("d", "W", ...) takes the character; "\s" takes none of them.
bool InEscape(char16_t escape, char32_t cp)
{
    const bool word = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    switch (escape) {
    case 'w':
        return word;
    case 'W':
        return !word;
    case 'D':
    case 'S':
        return true;
    default:
        return false;
    }
}

} // namespace

std::u16string ExactCaseLiteral(char32_t cp)
{
    for (const auto& group : kGroups) {
        if (group.members.find(static_cast<char16_t>(cp)) != std::u16string_view::npos) {
            return u"(?-i:[" + std::u16string(group.exact) + u"])";
        }
    }
    return {};
}

std::u16string ExactCaseClass(std::u16string written, bool negated, const std::vector<CodeRange>& ranges,
                              std::u16string_view escapes)
{
    bool touched = false;
    std::u16string matching;
    for (const auto& group : kGroups) {
        bool member = false;
        for (const char16_t c : group.members) {
            bool in = InRanges(ranges, c);
            for (std::size_t k = 1; k < escapes.size() && !in; k += 2) {
                in = InEscape(escapes[k], c);
            }
            member = member || in;
        }
        touched = touched || member;
        if (member != negated) {
            matching += group.exact;
        }
    }
    if (!touched) {
        return written;
    }
    std::u16string out = u"(?:(?!" + std::u16string(kAllMembers) + u")" + written;
    if (!matching.empty()) {
        out += u"|(?-i:[" + matching + u"])";
    }
    out.push_back(')');
    return out;
}

} // namespace textaccess
