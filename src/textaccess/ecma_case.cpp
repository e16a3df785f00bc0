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
    // Case pairs newer than PCRE2's Unicode tables.
    {u"\u019B\uA7DC", u"\\x{19b}\\x{a7dc}"},
    {u"\u0264\uA7CB", u"\\x{264}\\x{a7cb}"},
    {u"\u1C89\u1C8A", u"\\x{1c89}\\x{1c8a}"},
    {u"\uA7CC\uA7CD", u"\\x{a7cc}\\x{a7cd}"},
    {u"\uA7CE\uA7CF", u"\\x{a7ce}\\x{a7cf}"},
    {u"\uA7D2\uA7D3", u"\\x{a7d2}\\x{a7d3}"},
    {u"\uA7D4\uA7D5", u"\\x{a7d4}\\x{a7d5}"},
    {u"\uA7DA\uA7DB", u"\\x{a7da}\\x{a7db}"},
    // Greek letters with iota subscript: upper-cased, the small ones become two letters and the
    // capitals stay as they are, so ECMAScript pairs none of them with another.
    {u"\u1F80", u"\\x{1f80}"},
    {u"\u1F81", u"\\x{1f81}"},
    {u"\u1F82", u"\\x{1f82}"},
    {u"\u1F83", u"\\x{1f83}"},
    {u"\u1F84", u"\\x{1f84}"},
    {u"\u1F85", u"\\x{1f85}"},
    {u"\u1F86", u"\\x{1f86}"},
    {u"\u1F87", u"\\x{1f87}"},
    {u"\u1F88", u"\\x{1f88}"},
    {u"\u1F89", u"\\x{1f89}"},
    {u"\u1F8A", u"\\x{1f8a}"},
    {u"\u1F8B", u"\\x{1f8b}"},
    {u"\u1F8C", u"\\x{1f8c}"},
    {u"\u1F8D", u"\\x{1f8d}"},
    {u"\u1F8E", u"\\x{1f8e}"},
    {u"\u1F8F", u"\\x{1f8f}"},
    {u"\u1F90", u"\\x{1f90}"},
    {u"\u1F91", u"\\x{1f91}"},
    {u"\u1F92", u"\\x{1f92}"},
    {u"\u1F93", u"\\x{1f93}"},
    {u"\u1F94", u"\\x{1f94}"},
    {u"\u1F95", u"\\x{1f95}"},
    {u"\u1F96", u"\\x{1f96}"},
    {u"\u1F97", u"\\x{1f97}"},
    {u"\u1F98", u"\\x{1f98}"},
    {u"\u1F99", u"\\x{1f99}"},
    {u"\u1F9A", u"\\x{1f9a}"},
    {u"\u1F9B", u"\\x{1f9b}"},
    {u"\u1F9C", u"\\x{1f9c}"},
    {u"\u1F9D", u"\\x{1f9d}"},
    {u"\u1F9E", u"\\x{1f9e}"},
    {u"\u1F9F", u"\\x{1f9f}"},
    {u"\u1FA0", u"\\x{1fa0}"},
    {u"\u1FA1", u"\\x{1fa1}"},
    {u"\u1FA2", u"\\x{1fa2}"},
    {u"\u1FA3", u"\\x{1fa3}"},
    {u"\u1FA4", u"\\x{1fa4}"},
    {u"\u1FA5", u"\\x{1fa5}"},
    {u"\u1FA6", u"\\x{1fa6}"},
    {u"\u1FA7", u"\\x{1fa7}"},
    {u"\u1FA8", u"\\x{1fa8}"},
    {u"\u1FA9", u"\\x{1fa9}"},
    {u"\u1FAA", u"\\x{1faa}"},
    {u"\u1FAB", u"\\x{1fab}"},
    {u"\u1FAC", u"\\x{1fac}"},
    {u"\u1FAD", u"\\x{1fad}"},
    {u"\u1FAE", u"\\x{1fae}"},
    {u"\u1FAF", u"\\x{1faf}"},
    {u"\u1FB3", u"\\x{1fb3}"},
    {u"\u1FBC", u"\\x{1fbc}"},
    {u"\u1FC3", u"\\x{1fc3}"},
    {u"\u1FCC", u"\\x{1fcc}"},
    {u"\u1FF3", u"\\x{1ff3}"},
    {u"\u1FFC", u"\\x{1ffc}"},
};

// Every character of the groups, as one class.
constexpr std::u16string_view kAllMembers =
    u"[kKsS\\x{17f}\\x{212a}\\x{3a9}\\x{3c9}\\x{2126}\\x{c5}\\x{e5}\\x{212b}\\x{398}\\x{3b8}\\x{3d1}\\x{3f4}"
    u"\\x{df}\\x{1e9e}\\x{1f80}-\\x{1faf}\\x{1fb3}\\x{1fbc}\\x{1fc3}\\x{1fcc}\\x{1ff3}\\x{1ffc}"
    u"\\x{19b}\\x{a7dc}\\x{264}\\x{a7cb}\\x{1c89}\\x{1c8a}\\x{a7cc}-\\x{a7cf}\\x{a7d2}-\\x{a7d5}\\x{a7da}\\x{a7db}]";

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

int ExactCaseGroup(char32_t cp)
{
    if (cp > 0xFFFF) {
        return -1;
    }
    for (std::size_t g = 0; g < std::size(kGroups); ++g) {
        if (kGroups[g].members.find(static_cast<char16_t>(cp)) != std::u16string_view::npos) {
            return static_cast<int>(g);
        }
    }
    return -1;
}

std::u16string BackReferenceCheck(std::u16string_view group)
{
    return u"(?C\"b" + std::u16string(group) + u"\")";
}

std::u16string ExactCaseLiteral(char32_t cp)
{
    // The groups hold BMP letters; an astral letter is never one of them, whatever its low half.
    if (cp > 0xFFFF)
        return {};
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
