#include "regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ecma_pattern.h"
#include "gb18030_utf16.h"
#include "text/codepage.h"

namespace textaccess {
namespace {

// PCRE2's own limits bound one match call, but neither JIT nor the interpreter counts the steps
// back through a repeat such as ".*", so a page of many unclosed link starts on one long line
// costs quadratic time within limits. The search therefore also meters its work (through the
// callouts the translated pattern carries after its repeats) against one budget for the whole
// search: 100 million characters, about a second here.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint64_t kWorkBudget = 100'000'000;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;
constexpr std::size_t kJitStackStart = 32 * 1024;
// Reserved, and committed only as used: a repeated group over a 2 MB line needs about 30 MB.
constexpr std::size_t kJitStackMax = 64 * 1024 * 1024;
constexpr std::uint32_t kUnset = std::numeric_limits<std::uint32_t>::max();

// GBK bytes of "#引号".
constexpr std::string_view kQuoteMarker = "#\xD2\xFD\xBA\xC5";

bool IsLimitError(int rc)
{
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY;
}

// The work budget of one search, in characters the match pointer travels between callouts:
// about the engine's real work, since the pointer moves one character per step.
struct WorkBudget {
    std::uint64_t remaining = kWorkBudget;
    std::size_t lastPosition = 0;
};

int ChargeWork(pcre2_callout_block_16* block, void* data)
{
    auto& budget = *static_cast<WorkBudget*>(data);
    const std::size_t position = block->current_position;
    const std::size_t moved =
        position > budget.lastPosition ? position - budget.lastPosition : budget.lastPosition - position;
    budget.lastPosition = position;
    const std::uint64_t cost = moved == 0 ? 1 : moved;
    if (cost > budget.remaining) {
        return PCRE2_ERROR_MATCHLIMIT;
    }
    budget.remaining -= cost;
    return 0;
}

} // namespace

struct RegexMatcher::Expression {
    Text pattern;
    bool ignoreCase = true;
    bool global = true;
    std::unique_ptr<pcre2_code_16, decltype(&pcre2_code_free_16)> code{nullptr, &pcre2_code_free_16};
    bool jit = false;
    int groupCount = 0;
};

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

// The subject in UTF-16 for the engine and in GBK for the callers. Every 16th UTF-16 unit has its
// GBK byte offset recorded, so that any offset is a few characters' walk away and texts are cut
// out of the GBK subject without converting again.
struct RegexMatcher::Subject : Utf16WithOffsets {
    Text gbk;
    // Decoded by our own table walk, which never yields a lone surrogate.
    bool knownValid = false;

    std::u16string_view Utf16() const { return {utf16.data(), utf16.size()}; }

    // Byte offset of the character that starts at UTF-16 unit `unit`.
    std::size_t ByteOffset(std::size_t unit) const
    {
        std::size_t u = unit / kCheckpointEvery * kCheckpointEvery;
        std::size_t b = checkpoints[unit / kCheckpointEvery];
        if (u < utf16.size() && u > 0 && IsLowSurrogate(utf16[u])) {
            --u;
        }
        while (u < unit) {
            Advance(u, b);
        }
        return b;
    }

    // The first character boundary at or after byte offset `from` (below the GBK size).
    std::size_t BoundaryAtOrAfter(std::size_t from) const
    {
        const auto* after = std::upper_bound(checkpoints.begin(), checkpoints.end(), static_cast<std::uint32_t>(from));
        const auto k = static_cast<std::size_t>(after - checkpoints.begin()) - 1;
        std::size_t u = k * kCheckpointEvery;
        std::size_t b = checkpoints[k];
        if (u < utf16.size() && u > 0 && IsLowSurrogate(utf16[u])) {
            --u;
        }
        while (b < from && u < utf16.size()) {
            Advance(u, b);
        }
        return b;
    }

private:
    void Advance(std::size_t& u, std::size_t& b) const
    {
        const char16_t c = utf16[u];
        if (c < 0x80) {
            ++b;
            ++u;
        } else {
            b += text::CharLength(gbk, b);
            u += IsHighSurrogate(c) ? 2 : 1;
        }
    }
};

namespace {

void SampleCheckpoints(const std::vector<std::uint32_t>& offsets, RawArray<std::uint32_t>& checkpoints)
{
    const std::size_t units = offsets.size() - 1;
    checkpoints.Allocate(units / kCheckpointEvery + 1);
    for (std::size_t k = 0; k < checkpoints.size(); ++k) {
        checkpoints[k] = offsets[k * kCheckpointEvery];
    }
}

} // namespace

struct RegexMatcher::Matches {
    int groupCount = 0;
    // Per match, (groupCount + 1) pairs of UTF-16 start and end; kUnset for a group that did
    // not take part.
    std::vector<std::uint32_t> spans;
    bool limitReached = false;

    int Count() const { return static_cast<int>(spans.size() / (2 * static_cast<std::size_t>(groupCount + 1))); }
    const std::uint32_t* Span(int matchNo, int groupNo) const
    {
        return spans.data() + (static_cast<std::size_t>(matchNo - 1) * (groupCount + 1) + groupNo) * 2;
    }
};

namespace {

// Walks the GBK text and its UTF-16 form side by side. False when they do not correspond
// character for character (the text held bytes that are not GB18030).
bool MapOffsets(std::string_view gbk, std::u16string_view utf16, std::vector<std::uint32_t>& offsets)
{
    offsets.assign(utf16.size() + 1, 0);
    std::size_t b = 0;
    std::size_t i = 0;
    while (i < utf16.size()) {
        if (b >= gbk.size()) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(gbk[b]);
        if (byte < 0x80) {
            if (utf16[i] != byte) {
                return false;
            }
            offsets[i++] = static_cast<std::uint32_t>(b++);
            continue;
        }
        const std::size_t length = text::CharLength(gbk, b);
        const char16_t unit = utf16[i];
        if (unit < 0x80 || (unit == 0xFFFD && gbk.substr(b, length) != "\x84\x31\xA4\x37")) {
            return false;
        }
        offsets[i++] = static_cast<std::uint32_t>(b);
        if (IsHighSurrogate(unit)) {
            if (i >= utf16.size()) {
                return false;
            }
            offsets[i++] = static_cast<std::uint32_t>(b);
        }
        b += length;
    }
    offsets[utf16.size()] = static_cast<std::uint32_t>(b);
    return b == gbk.size();
}

std::shared_ptr<RegexMatcher::Subject> MakeSubject(std::string_view gbk)
{
    auto subject = std::make_shared<RegexMatcher::Subject>();
    if (DecodeGb18030WithOffsets(gbk, *subject)) {
        subject->knownValid = true;
        subject->gbk = Text(gbk);
        return subject;
    }
    // Bytes that are not GB18030 become U+FFFD: the GBK form is then the converted-back text.
    const std::u16string utf16 = text::GbkToUtf16(gbk);
    subject->utf16.Allocate(utf16.size());
    std::copy(utf16.begin(), utf16.end(), subject->utf16.data());
    subject->hasSurrogates =
        std::any_of(utf16.begin(), utf16.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
    subject->gbk = text::Utf16ToGbk(utf16);
    std::vector<std::uint32_t> offsets;
    if (!MapOffsets(subject->gbk, utf16, offsets)) {
        subject->gbk.clear();
        offsets.assign(utf16.size() + 1, 0);
        std::size_t i = 0;
        while (i < utf16.size()) {
            const std::size_t units = IsHighSurrogate(utf16[i]) && i + 1 < utf16.size() ? 2 : 1;
            const auto at = static_cast<std::uint32_t>(subject->gbk.size());
            subject->gbk += text::Utf16ToGbk(std::u16string_view(utf16).substr(i, units));
            for (std::size_t k = 0; k < units; ++k) {
                offsets[i++] = at;
            }
        }
        offsets[utf16.size()] = static_cast<std::uint32_t>(subject->gbk.size());
    }
    SampleCheckpoints(offsets, subject->checkpoints);
    return subject;
}

std::size_t NextCodePoint(std::u16string_view s, std::size_t at)
{
    if (at + 1 < s.size() && IsHighSurrogate(s[at]) && s[at + 1] >= 0xDC00 && s[at + 1] <= 0xDFFF) {
        return at + 2;
    }
    return at + 1;
}

// Runs the compiled expression over the subject the way ECMAScript's global matching does: each
// search starts where the previous match ended, one character further after an empty match.
// A match call that reaches a limit ends the search; the matches found before it are kept.
std::shared_ptr<RegexMatcher::Matches> Execute(const RegexMatcher::Expression& expression,
                                               const RegexMatcher::Subject& decoded)
{
    const std::u16string_view subject = decoded.Utf16();
    auto matches = std::make_shared<RegexMatcher::Matches>();
    matches->groupCount = expression.groupCount;
    std::unique_ptr<pcre2_match_data_16, decltype(&pcre2_match_data_free_16)> matchData(
        pcre2_match_data_create_from_pattern_16(expression.code.get(), nullptr), &pcre2_match_data_free_16);
    std::unique_ptr<pcre2_match_context_16, decltype(&pcre2_match_context_free_16)> context(
        pcre2_match_context_create_16(nullptr), &pcre2_match_context_free_16);
    if (!matchData || !context) {
        return nullptr;
    }
    pcre2_set_match_limit_16(context.get(), kMatchLimit);
    pcre2_set_depth_limit_16(context.get(), kDepthLimit);
    pcre2_set_heap_limit_16(context.get(), kHeapLimitKib);
    WorkBudget budget;
    pcre2_set_callout_16(context.get(), &ChargeWork, &budget);
    std::unique_ptr<pcre2_jit_stack_16, decltype(&pcre2_jit_stack_free_16)> jitStack(
        expression.jit ? pcre2_jit_stack_create_16(kJitStackStart, kJitStackMax, nullptr) : nullptr,
        &pcre2_jit_stack_free_16);
    if (jitStack) {
        pcre2_jit_stack_assign_16(context.get(), nullptr, jitStack.get());
    }

    const auto* units = reinterpret_cast<PCRE2_SPTR16>(subject.data());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(matchData.get());
    const auto pairs = static_cast<int>(expression.groupCount + 1);
    // The subject is checked for valid UTF-16 once, on the first call, unless our decoder made it;
    // checking it on every call would cost a pass over the whole subject per match.
    std::uint32_t options = decoded.knownValid ? PCRE2_NO_UTF_CHECK : 0;
    std::size_t start = 0;
    while (start <= subject.size()) {
        const int rc =
            pcre2_match_16(expression.code.get(), units, subject.size(), start, options, matchData.get(), context.get());
        options = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc <= 0) {
            matches->limitReached = IsLimitError(rc) || rc == 0;
            break;
        }
        for (int g = 0; g < pairs; ++g) {
            const bool set = g < rc && ovector[2 * g] != PCRE2_UNSET;
            matches->spans.push_back(set ? static_cast<std::uint32_t>(ovector[2 * g]) : kUnset);
            matches->spans.push_back(set ? static_cast<std::uint32_t>(ovector[2 * g + 1]) : kUnset);
        }
        if (!expression.global) {
            break;
        }
        const std::size_t end = ovector[1];
        start = end == ovector[0] ? NextCodePoint(subject, end) : end;
    }
    return matches;
}

// A pattern that names only ASCII characters matches a subject without characters beyond U+FFFF
// alike in code units and in code points (ECMAScript itself counts code units; only PCRE2's
// caseless code points also fold the Kelvin sign and the long s into "k" and "s", which
// ECMAScript does not), so it runs in code units, at about twice the speed.
std::shared_ptr<RegexMatcher::Expression> Compile(Text pattern, bool caseSensitive, bool multiline, bool global,
                                                  bool subjectHasSurrogates)
{
    auto expression = std::make_shared<RegexMatcher::Expression>();
    expression->pattern = std::move(pattern);
    expression->ignoreCase = !caseSensitive;
    expression->global = global;
    const std::u16string source = text::GbkToUtf16(expression->pattern);
    SubjectUnits units = subjectHasSurrogates ? SubjectUnits::CodePoints : SubjectUnits::CodeUnits;
    auto translation = TranslateEcmaPattern(source, multiline, units);
    if (translation && !translation->asciiOnly && units == SubjectUnits::CodeUnits) {
        units = SubjectUnits::CodePoints;
        translation = TranslateEcmaPattern(source, multiline, units);
    }
    if (!translation) {
        return expression;
    }
    std::uint32_t options = PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
    if (units == SubjectUnits::CodePoints) {
        options |= PCRE2_UTF;
    }
    if (!caseSensitive) {
        options |= PCRE2_CASELESS;
    }
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    expression->code.reset(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(translation->pcrePattern.data()),
                                            translation->pcrePattern.size(), options, &error, &errorOffset, nullptr));
    if (expression->code) {
        expression->groupCount = translation->groupCount;
        expression->jit = pcre2_jit_compile_16(expression->code.get(), PCRE2_JIT_COMPLETE) == 0;
    }
    return expression;
}

// ECMAScript's replacement patterns: "$$", "$&", "$`", "$'", "$n" and "$nn" (a two-digit
// number when that group exists, else one digit); anything else stays as written.
void AppendReplacement(std::u16string& out, std::u16string_view replacement, std::u16string_view subject,
                       const RegexMatcher::Matches& matches, int matchNo)
{
    const auto group = [&](int g) -> std::u16string_view {
        const std::uint32_t* span = matches.Span(matchNo, g);
        return span[0] == kUnset ? std::u16string_view{} : subject.substr(span[0], span[1] - span[0]);
    };
    const std::uint32_t* whole = matches.Span(matchNo, 0);
    std::size_t i = 0;
    while (i < replacement.size()) {
        const char16_t c = replacement[i];
        if (c != '$' || i + 1 >= replacement.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char16_t next = replacement[i + 1];
        const auto digit = [](char16_t d) { return d >= '0' && d <= '9' ? d - '0' : -1; };
        if (next == '$') {
            out.push_back('$');
            i += 2;
        } else if (next == '&') {
            out += group(0);
            i += 2;
        } else if (next == '`') {
            out += subject.substr(0, whole[0]);
            i += 2;
        } else if (next == '\'') {
            out += subject.substr(whole[1]);
            i += 2;
        } else if (digit(next) >= 0) {
            const int one = digit(next);
            const int two = i + 2 < replacement.size() && digit(replacement[i + 2]) >= 0
                                ? one * 10 + digit(replacement[i + 2])
                                : -1;
            if (two >= 1 && two <= matches.groupCount) {
                out += group(two);
                i += 3;
            } else if (one >= 1 && one <= matches.groupCount) {
                out += group(one);
                i += 2;
            } else {
                out.push_back('$');
                ++i;
            }
        } else {
            out.push_back('$');
            ++i;
        }
    }
}

} // namespace

RegexMatcher::RegexMatcher() = default;

RegexMatcher::~RegexMatcher() { ReleaseMembers(); }

void RegexMatcher::ReleaseMembers()
{
    regExp_.reset();
    matches_.reset();
    subject_.reset();
}

std::unique_ptr<RegexMatcher> RegexMatcher::Clone() const
{
    auto copy = std::make_unique<RegexMatcher>();
    copy->regExp_ = regExp_;
    copy->matches_ = matches_;
    copy->subject_ = subject_;
    return copy;
}

bool RegexMatcher::Search(std::string_view pattern, std::string_view subject, bool caseSensitive, bool multiline,
                          bool global, bool quoteMarkers)
{
    regExp_.reset();
    matches_.reset();
    subject_.reset();
    Text effective = quoteMarkers ? text::Replace(pattern, kQuoteMarker, "\"") : Text(pattern);
    // Positions are 32-bit: a larger subject is refused like one the engine cannot take.
    if (subject.size() > static_cast<std::size_t>(INT_MAX)) {
        regExp_ = Compile(std::move(effective), caseSensitive, multiline, global, true);
        return false;
    }
    subject_ = MakeSubject(subject);
    auto expression = Compile(std::move(effective), caseSensitive, multiline, global, subject_->hasSurrogates);
    regExp_ = expression;
    if (!expression->code) {
        return false;
    }
    matches_ = Execute(*expression, *subject_);
    return matches_ != nullptr;
}

Text RegexMatcher::GetPattern() const { return regExp_ ? regExp_->pattern : Text(); }

Text RegexMatcher::ReplaceMatches(std::string_view replacement) const
{
    if (!regExp_ || !regExp_->code || !matches_ || !subject_) {
        return {};
    }
    const std::u16string with = text::GbkToUtf16(replacement);
    const std::u16string_view subject = subject_->Utf16();
    std::u16string out;
    out.reserve(subject.size());
    std::size_t done = 0;
    for (int m = 1; m <= matches_->Count(); ++m) {
        const std::uint32_t* whole = matches_->Span(m, 0);
        out += subject.substr(done, whole[0] - done);
        AppendReplacement(out, with, subject, *matches_, m);
        done = whole[1];
    }
    out += subject.substr(done);
    return text::Utf16ToGbk(out);
}

int RegexMatcher::MatchCount() const { return matches_ ? matches_->Count() : 0; }

Text RegexMatcher::GetMatchText(int matchNo, int* position) const { return Piece(matchNo, 0, position); }

Text RegexMatcher::GetSubMatchText(int matchNo, int groupNo, int* position) const
{
    return Piece(matchNo, groupNo < 1 ? -1 : groupNo, position);
}

// groupNo 0 is the whole match.
Text RegexMatcher::Piece(int matchNo, int groupNo, int* position) const
{
    const bool inRange = matches_ && matchNo >= 1 && matchNo <= matches_->Count() && groupNo >= 0 &&
                         groupNo <= matches_->groupCount;
    if (!inRange) {
        if (position != nullptr) {
            *position = PositionOf({}, 0);
        }
        return {};
    }
    const std::uint32_t* span = matches_->Span(matchNo, groupNo);
    Text found;
    if (span[0] != kUnset) {
        const std::size_t begin = subject_->ByteOffset(span[0]);
        found = subject_->gbk.substr(begin, subject_->ByteOffset(span[1]) - begin);
    }
    if (position != nullptr) {
        *position = PositionOf(found, matches_->Span(matchNo, 0)[0]);
    }
    return found;
}

int RegexMatcher::SubMatchCount() const { return MatchCount() > 0 ? matches_->groupCount : 0; }

bool RegexMatcher::LimitReached() const { return matches_ && matches_->limitReached; }

// The text is looked up again in the GBK subject from byte position firstIndex (1-based), with
// the reverse of the expression's case rule, as callers of this object have always had it.
int RegexMatcher::PositionOf(std::string_view found, std::size_t firstIndex) const
{
    if (!subject_) {
        return -2;
    }
    const std::string_view gbk = subject_->gbk;
    const std::size_t from = firstIndex >= 1 ? firstIndex - 1 : 0;
    if (from >= gbk.size()) {
        return -2;
    }
    // A start inside a double-byte character moves on to the next character.
    const std::size_t boundary = subject_->BoundaryAtOrAfter(from);
    const bool ignoreCase = regExp_ ? !regExp_->ignoreCase : false;
    const int at = text::Find(gbk.substr(boundary), found, 1, ignoreCase);
    return at < 0 ? -2 : static_cast<int>(boundary) + at - 1;
}

} // namespace textaccess
