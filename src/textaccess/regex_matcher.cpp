#include "regex_matcher.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ecma_case.h"
#include "ecma_pattern.h"
#include "pcre2_api.h"
#include "regex_code_cache.h"
#include "regex_subject.h"
#include "text/codepage.h"
#include "text/unicode.h"

namespace textaccess {
namespace {

// PCRE2's own limits bound one match call, but neither JIT nor the interpreter counts the steps
// back through a repeat such as ".*", so a page of many unclosed link starts on one long line
// costs quadratic time within limits. The search therefore also meters its work (through the
// callouts the translated pattern carries after its repeats) against one budget for the whole
// search: 100 million characters (bytes, where GBK bytes are searched), about a second here.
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
struct WorkBudget
{
    std::uint64_t remaining = kWorkBudget;
    std::size_t lastPosition = 0;
};

// What a callout sees: the budget, and the GBK subject when searched byte by byte.
struct CalloutData
{
    WorkBudget budget;
    const RegexMatcher::Subject* bytes = nullptr;
};

// A back reference ignoring case matched what PCRE2's folding pairs: refused where two characters
// at the same place of the group and of the reference are paired by PCRE2 but not by ECMAScript.
template <typename Unit>
int CheckBackReference(const typename Pcre2<Unit>::CalloutBlock* block, int group)
{
    if constexpr (sizeof(Unit) == 1) {
        return 0;
    } else {
        if (static_cast<std::uint32_t>(group) >= block->capture_top) {
            return 0;
        }
        const PCRE2_SIZE start = block->offset_vector[2 * group];
        const PCRE2_SIZE end = block->offset_vector[2 * group + 1];
        if (start == PCRE2_UNSET || end < start || block->current_position < end - start) {
            return 0;
        }
        const std::u16string_view subject(reinterpret_cast<const char16_t*>(block->subject), block->subject_length);
        const std::u16string_view captured = subject.substr(start, end - start);
        const std::u16string_view again = subject.substr(block->current_position - (end - start), end - start);
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < captured.size() && j < again.size()) {
            const char32_t a = text::NextUtf16CodePoint(captured, i);
            const char32_t b = text::NextUtf16CodePoint(again, j);
            ++i;
            ++j;
            if (a == b) {
                continue;
            }
            // ECMAScript folds the case of BMP characters only.
            if (a > 0xFFFF || b > 0xFFFF) {
                return 1;
            }
            const int groupA = ExactCaseGroup(a);
            const int groupB = ExactCaseGroup(b);
            if ((groupA >= 0 || groupB >= 0) && groupA != groupB) {
                return 1;
            }
        }
        return 0;
    }
}

// The numbers a check callout names after its letter ("e12", "f3,4"): the first and the last.
template <typename Unit>
std::array<std::uint32_t, 2> CalloutNumbers(const typename Pcre2<Unit>::CalloutBlock* block)
{
    std::array<std::uint32_t, 2> numbers{};
    std::size_t at = 0;
    for (std::size_t i = 1; i < block->callout_string_length; ++i) {
        const auto c = static_cast<char32_t>(block->callout_string[i]);
        if (c == ',') {
            at = 1;
        } else if (c >= '0' && c <= '9' && numbers[at] < 100000) {
            numbers[at] = numbers[at] * 10 + (c - '0');
        }
    }
    if (at == 0) {
        numbers[1] = numbers[0];
    }
    return numbers;
}

// Where the group numbered `group` begins, PCRE2_UNSET when it is not set.
template <typename Unit>
PCRE2_SIZE GroupStart(const typename Pcre2<Unit>::CalloutBlock* block, std::uint32_t group)
{
    return group < block->capture_top ? block->offset_vector[2 * group] : PCRE2_UNSET;
}

// The checks the translation puts after a repeated group that may match empty ("e": an iteration
// must not end where it began; "z": it must; "f": "e" unless it is the first, which began where the
// repeat began) and after a back reference ignoring case ("b"). Nonzero refuses the path.
template <typename Unit>
int Check(const typename Pcre2<Unit>::CalloutBlock* block)
{
    const std::array<std::uint32_t, 2> numbers = CalloutNumbers<Unit>(block);
    switch (static_cast<char32_t>(block->callout_string[0])) {
    case 'e':
        return GroupStart<Unit>(block, numbers[0]) == block->current_position ? 1 : 0;
    case 'z':
        return GroupStart<Unit>(block, numbers[0]) != block->current_position ? 1 : 0;
    case 'f': {
        const PCRE2_SIZE start = GroupStart<Unit>(block, numbers[1]);
        return start == block->current_position && start != GroupStart<Unit>(block, numbers[0]) ? 1 : 0;
    }
    case 'b':
        return CheckBackReference<Unit>(block, static_cast<int>(numbers[0]));
    default:
        return 0;
    }
}

// Charges the work since the last callout. Over GBK bytes a repeat can also stop inside a pair
// (see gbk_byte_forms.h); the path is then refused, as a failed lookahead would be.
template <typename Unit>
int ChargeWork(typename Pcre2<Unit>::CalloutBlock* block, void* data)
{
    auto& callout = *static_cast<CalloutData*>(data);
    if (block->callout_string_length > 0) {
        return Check<Unit>(block);
    }
    auto& budget = callout.budget;
    const std::size_t position = block->current_position;
    const std::size_t moved =
        position > budget.lastPosition ? position - budget.lastPosition : budget.lastPosition - position;
    budget.lastPosition = position;
    const std::uint64_t cost = moved == 0 ? 1 : moved;
    if (cost > budget.remaining) {
        return PCRE2_ERROR_MATCHLIMIT;
    }
    budget.remaining -= cost;
    const RegexMatcher::Subject* bytes = callout.bytes;
    if (bytes != nullptr && position < bytes->gbk.size() && !bytes->pairs.StartsCharacter(bytes->gbk, position)) {
        return 1;
    }
    return 0;
}

} // namespace

// Compiled for the 16-bit library over UTF-16, or for the 8-bit one over GBK bytes.
struct RegexMatcher::Expression
{
    Text pattern;
    bool ignoreCase = true;
    bool global = true;
    std::shared_ptr<const pcre2_code_16> utf16Code;
    std::shared_ptr<const pcre2_code_8> byteCode;
    bool jit = false;
    int groupCount = 0;
    std::vector<int> groupNumbers;
    PatternError error = PatternError::None;

    bool Valid() const { return utf16Code || byteCode; }
    void Take(const CompiledPattern& compiled)
    {
        utf16Code = compiled.utf16Code;
        byteCode = compiled.byteCode;
        jit = compiled.jit;
        groupCount = compiled.groupCount;
        groupNumbers = compiled.groupNumbers;
        error = compiled.error;
    }
};

struct RegexMatcher::Matches
{
    int groupCount = 0;
    // Per match, (groupCount + 1) pairs of start and end, as positions of the subject searched;
    // kUnset for a group that did not take part.
    std::vector<std::uint32_t> spans;
    bool limitReached = false;

    int Count() const { return static_cast<int>(spans.size() / (2 * static_cast<std::size_t>(groupCount + 1))); }
    const std::uint32_t* Span(int matchNo, int groupNo) const
    {
        return spans.data() + (static_cast<std::size_t>(matchNo - 1) * (groupCount + 1) + groupNo) * 2;
    }
};

namespace {

// Runs the compiled expression over the subject the way ECMAScript's global matching does: each
// search starts where the previous match ended, one character further after an empty match.
// A match call that reaches a limit ends the search; the matches found before it are kept.
template <typename Unit>
std::shared_ptr<RegexMatcher::Matches> Execute(const typename Pcre2<Unit>::Code* code,
                                               const RegexMatcher::Expression& expression,
                                               const RegexMatcher::Subject& subject, const Unit* units, std::size_t cap)
{
    using Api = Pcre2<Unit>;
    auto matches = std::make_shared<RegexMatcher::Matches>();
    matches->groupCount = expression.groupCount;
    std::unique_ptr<typename Api::MatchData, decltype(Api::matchDataFree)> matchData(
        Api::matchDataCreate(code, nullptr), Api::matchDataFree);
    std::unique_ptr<typename Api::MatchContext, decltype(Api::contextFree)> context(Api::contextCreate(nullptr),
                                                                                    Api::contextFree);
    if (!matchData || !context) {
        return nullptr;
    }
    Api::setMatchLimit(context.get(), kMatchLimit);
    Api::setDepthLimit(context.get(), kDepthLimit);
    Api::setHeapLimit(context.get(), kHeapLimitKib);
    CalloutData callout;
    callout.bytes = subject.bytes ? &subject : nullptr;
    Api::setCallout(context.get(), &ChargeWork<Unit>, &callout);
    std::unique_ptr<typename Api::JitStack, decltype(Api::jitStackFree)> jitStack(
        expression.jit ? Api::jitStackCreate(kJitStackStart, kJitStackMax, nullptr) : nullptr, Api::jitStackFree);
    if (jitStack) {
        Api::jitStackAssign(context.get(), nullptr, jitStack.get());
    }

    const auto* start = reinterpret_cast<typename Api::Subject>(units);
    const std::size_t length = subject.Length();
    const PCRE2_SIZE* ovector = Api::ovector(matchData.get());
    const auto pairs = static_cast<int>(expression.groupCount + 1);
    // A UTF-16 subject is checked for valid UTF-16 once, on the first call, unless our decoder
    // made it; checking it on every call would cost a pass over the whole subject per match.
    std::uint32_t options = subject.knownValid || subject.bytes ? PCRE2_NO_UTF_CHECK : 0;
    std::size_t from = 0;
    while (from <= length) {
        const int rc = Api::match(code, start, length, from, options, matchData.get(), context.get());
        options = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc <= 0) {
            matches->limitReached = IsLimitError(rc) || rc == 0;
            break;
        }
        for (int g = 0; g < pairs; ++g) {
            const int n = g < static_cast<int>(expression.groupNumbers.size()) ? expression.groupNumbers[g] : g;
            const bool set = n < rc && ovector[2 * n] != PCRE2_UNSET;
            matches->spans.push_back(set ? static_cast<std::uint32_t>(ovector[2 * n]) : kUnset);
            matches->spans.push_back(set ? static_cast<std::uint32_t>(ovector[2 * n + 1]) : kUnset);
        }
        if (!expression.global) {
            break;
        }
        if (cap != 0 && static_cast<std::size_t>(matches->Count()) >= cap) {
            matches->limitReached = true;
            break;
        }
        const std::size_t end = ovector[1];
        from = end == ovector[0] ? subject.NextCharacter(end) : end;
    }
    return matches;
}

template <typename Unit>
CodePtr<Unit> CompileTranslation(const EcmaTranslation& translation, std::uint32_t options)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    if constexpr (sizeof(Unit) == 1) {
        // The 8-bit library takes the pattern in bytes; over GBK bytes it names only bytes.
        std::string narrow(translation.pcrePattern.begin(), translation.pcrePattern.end());
        return CodePtr<Unit>(Pcre2<Unit>::compile(reinterpret_cast<PCRE2_SPTR8>(narrow.data()), narrow.size(), options,
                                                  &error, &errorOffset, nullptr));
    } else {
        return CodePtr<Unit>(Pcre2<Unit>::compile(reinterpret_cast<PCRE2_SPTR16>(translation.pcrePattern.data()),
                                                  translation.pcrePattern.size(), options, &error, &errorOffset,
                                                  nullptr));
    }
}

std::uint32_t BaseOptions(bool caseSensitive)
{
    return PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C | (caseSensitive ? 0 : PCRE2_CASELESS);
}

// The reference way, which takes any subject: the subject decoded to UTF-16 for the 16-bit
// library. A pattern that names only ASCII characters matches a subject without characters beyond U+FFFF
// alike in code units and in code points (ECMAScript itself counts code units), so it runs in
// code units, at about twice the speed; but code units fold the case of ASCII letters only, which
// a back reference ignoring case must not be limited to.
CompiledPattern CompileUtf16(const std::u16string& source, bool caseSensitive, bool multiline,
                             bool subjectHasSurrogates)
{
    CompiledPattern compiled;
    EcmaOptions ecma{multiline, !caseSensitive,
                     subjectHasSurrogates ? SubjectUnits::CodePoints : SubjectUnits::CodeUnits};
    auto translation = TranslateEcmaPattern(source, ecma, &compiled.error);
    if (translation && ecma.units == SubjectUnits::CodeUnits &&
        (!translation->asciiOnly || (translation->backReference && !caseSensitive))) {
        ecma.units = SubjectUnits::CodePoints;
        translation = TranslateEcmaPattern(source, ecma, &compiled.error);
    }
    if (!translation) {
        return compiled;
    }
    std::uint32_t options = BaseOptions(caseSensitive);
    if (ecma.units == SubjectUnits::CodePoints) {
        options |= PCRE2_UTF;
    }
    CodePtr<char16_t> code = CompileTranslation<char16_t>(*translation, options);
    if (code) {
        compiled.groupCount = translation->groupCount;
        compiled.groupNumbers = translation->groupNumbers;
        compiled.jit = pcre2_jit_compile_16(code.get(), PCRE2_JIT_COMPLETE) == 0;
        compiled.utf16Code = std::move(code);
    }
    return compiled;
}

// The compiled pattern from the shared cache, compiled and stored there when missing.
template <typename Compile>
std::shared_ptr<const CompiledPattern> Compiled(CompileKey key, const Compile& compile)
{
    CompiledPatternCache& cache = SharedPatternCache();
    if (auto found = cache.Find(key)) {
        return found;
    }
    auto compiled = std::make_shared<const CompiledPattern>(compile(key.source));
    cache.Add(std::move(key), compiled);
    return compiled;
}

void CompileOverUtf16(const std::u16string& source, bool caseSensitive, bool multiline, bool subjectHasSurrogates,
                      RegexMatcher::Expression& expression)
{
    const CompileWay way = subjectHasSurrogates ? CompileWay::Utf16WithSurrogates : CompileWay::Utf16;
    expression.Take(*Compiled({source, caseSensitive, multiline, way}, [&](const std::u16string& pattern) {
        return CompileUtf16(pattern, caseSensitive, multiline, subjectHasSurrogates);
    }));
}

// Whether every match of the code begins with an ASCII byte, so that no match can begin on
// the second byte of a pair: what PCRE2 found out about how matches start.
bool StartsOnAsciiOnly(const pcre2_code_8* code)
{
    std::uint32_t type = 0;
    if (pcre2_pattern_info_8(code, PCRE2_INFO_FIRSTCODETYPE, &type) != 0) {
        return false;
    }
    if (type == 1) {
        std::uint32_t unit = 0;
        return pcre2_pattern_info_8(code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0 && unit < 0x80;
    }
    const std::uint8_t* bitmap = nullptr;
    if (type != 0 || pcre2_pattern_info_8(code, PCRE2_INFO_FIRSTBITMAP, &bitmap) != 0 || bitmap == nullptr) {
        return false;
    }
    return std::all_of(bitmap + 16, bitmap + 32, [](std::uint8_t bits) { return bits == 0; });
}

// The fast way, behind the searchGbkBytes switch and tried first when it is on: the GBK subject
// searched byte by byte with the 8-bit library, with the same results as the UTF-16 way. It
// needs a pattern naming only ASCII characters, a subject of ASCII and high pairs only, and a
// pattern whose matches begin with ASCII; then each of its matches begins on a character, and
// every step of the translated pattern takes whole characters.
// No code when the pattern does not suit bytes.
CompiledPattern CompileBytes(const std::u16string& source, bool caseSensitive, bool multiline)
{
    CompiledPattern compiled;
    const auto translation = TranslateEcmaPattern(source, {multiline, !caseSensitive, SubjectUnits::GbkBytes});
    // Ignoring case, a back reference compares the characters beyond ASCII too, which bytes cannot.
    const bool comparesWideCase = translation && translation->backReference && !caseSensitive;
    if (!translation || !translation->asciiOnly || comparesWideCase) {
        return compiled;
    }
    CodePtr<char> code = CompileTranslation<char>(*translation, BaseOptions(caseSensitive));
    if (!code || !StartsOnAsciiOnly(code.get())) {
        return compiled;
    }
    compiled.jit = pcre2_jit_compile_8(code.get(), PCRE2_JIT_COMPLETE) == 0;
    compiled.byteCode = std::move(code);
    compiled.groupCount = translation->groupCount;
    compiled.groupNumbers = translation->groupNumbers;
    return compiled;
}

bool CompileOverBytes(const std::u16string& source, std::string_view gbk, bool lent, bool caseSensitive, bool multiline,
                      RegexMatcher::Expression& expression, RegexMatcher::Subject& subject)
{
    const auto compiled =
        Compiled({source, caseSensitive, multiline, CompileWay::GbkBytes},
                 [&](const std::u16string& pattern) { return CompileBytes(pattern, caseSensitive, multiline); });
    if (!compiled->byteCode || !subject.pairs.Read(gbk)) {
        return false;
    }
    expression.Take(*compiled);
    subject.bytes = true;
    subject.Take(gbk, lent);
    return true;
}

// ECMAScript's replacement patterns: "$$", "$&", "$`", "$'", "$n" and "$nn" (a two-digit
// number when that group exists, else one digit); anything else stays as written.
// Positions are those of `subject`: UTF-16 units, or GBK bytes where no trail byte can be "$" or
// a digit.
template <typename Char>
void AppendReplacement(std::basic_string<Char>& out, std::basic_string_view<Char> replacement,
                       std::basic_string_view<Char> subject, const RegexMatcher::Matches& matches, int matchNo)
{
    const auto group = [&](int g) -> std::basic_string_view<Char> {
        const std::uint32_t* span = matches.Span(matchNo, g);
        return span[0] == kUnset ? std::basic_string_view<Char>{} : subject.substr(span[0], span[1] - span[0]);
    };
    const std::uint32_t* whole = matches.Span(matchNo, 0);
    std::size_t i = 0;
    while (i < replacement.size()) {
        const Char c = replacement[i];
        if (c != '$' || i + 1 >= replacement.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const Char next = replacement[i + 1];
        const auto digit = [](Char d) { return d >= '0' && d <= '9' ? d - '0' : -1; };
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

template <typename Char>
std::basic_string<Char> Replace(const RegexMatcher::Matches& matches, std::basic_string_view<Char> subject,
                                std::basic_string_view<Char> with)
{
    std::basic_string<Char> out;
    out.reserve(subject.size());
    std::size_t done = 0;
    for (int m = 1; m <= matches.Count(); ++m) {
        const std::uint32_t* whole = matches.Span(m, 0);
        out += subject.substr(done, whole[0] - done);
        AppendReplacement(out, with, subject, matches, m);
        done = whole[1];
    }
    out += subject.substr(done);
    return out;
}

} // namespace

RegexMatcher::RegexMatcher() = default;

RegexMatcher::RegexMatcher(bool searchGbkBytes) : searchGbkBytes_(searchGbkBytes) {}

RegexMatcher::~RegexMatcher()
{
    ReleaseMembers();
}

void RegexMatcher::ReleaseMembers()
{
    regExp_.reset();
    matches_.reset();
    subject_.reset();
    failure_ = Failure::None;
}

std::unique_ptr<RegexMatcher> RegexMatcher::Clone() const
{
    return std::unique_ptr<RegexMatcher>(new RegexMatcher(*this));
}

bool RegexMatcher::Search(std::string_view pattern, std::string_view subject, bool caseSensitive, bool multiline,
                          bool global, bool quoteMarkers)
{
    regExp_.reset();
    matches_.reset();
    subject_.reset();
    failure_ = Failure::None;
    auto expression = std::make_shared<Expression>();
    expression->pattern = quoteMarkers ? text::Replace(pattern, kQuoteMarker, "\"") : Text(pattern);
    expression->ignoreCase = !caseSensitive;
    expression->global = global;
    regExp_ = expression;
    const std::u16string source = text::GbkToUtf16(expression->pattern);
    // Positions are 32-bit: a larger subject is refused like one the engine cannot take.
    if (subject.size() > static_cast<std::size_t>(INT_MAX)) {
        CompileOverUtf16(source, caseSensitive, multiline, true, *expression);
        failure_ = Failure::SubjectTooLarge;
        return false;
    }
    auto overBytes = std::make_shared<Subject>();
    if (searchGbkBytes_ &&
        CompileOverBytes(source, subject, subjectLent_, caseSensitive, multiline, *expression, *overBytes)) {
        subject_ = std::move(overBytes);
    } else {
        subject_ = MakeUtf16Subject(subject, subjectLent_);
        CompileOverUtf16(source, caseSensitive, multiline, subject_->hasSurrogates, *expression);
    }
    if (!expression->Valid()) {
        failure_ =
            expression->error == PatternError::RepeatTooLarge ? Failure::RepeatTooLarge : Failure::InvalidPattern;
        return false;
    }
    matches_ =
        expression->byteCode
            ? Execute<char>(expression->byteCode.get(), *expression, *subject_, subject_->gbk.data(), matchCap_)
            : Execute<char16_t>(expression->utf16Code.get(), *expression, *subject_, subject_->utf16.data(), matchCap_);
    failure_ = matches_ != nullptr ? Failure::None : Failure::NoMemory;
    return matches_ != nullptr;
}

Text RegexMatcher::GetPattern() const
{
    return regExp_ ? regExp_->pattern : Text();
}

Text RegexMatcher::ReplaceMatches(std::string_view replacement) const
{
    if (!regExp_ || !regExp_->Valid() || !matches_ || !subject_) {
        return {};
    }
    const std::u16string with = text::GbkToUtf16(replacement);
    if (subject_->bytes) {
        // The replacement as the UTF-16 way has it: bytes that are not GB18030 converted.
        return Replace<char>(*matches_, subject_->gbk, text::Utf16ToGbk(with));
    }
    return text::Utf16ToGbk(Replace<char16_t>(*matches_, subject_->Utf16(), with));
}

int RegexMatcher::MatchCount() const
{
    return matches_ ? matches_->Count() : 0;
}

Text RegexMatcher::GetMatchText(int matchNo, int* position) const
{
    return Piece(matchNo, 0, position);
}

Text RegexMatcher::GetSubMatchText(int matchNo, int groupNo, int* position) const
{
    return Piece(matchNo, groupNo < 1 ? -1 : groupNo, position);
}

// groupNo 0 is the whole match.
Text RegexMatcher::Piece(int matchNo, int groupNo, int* position) const
{
    const bool inRange =
        matches_ && matchNo >= 1 && matchNo <= matches_->Count() && groupNo >= 0 && groupNo <= matches_->groupCount;
    if (!inRange) {
        if (position != nullptr) {
            // Where an empty text would be found from the start.
            *position = subject_ && !subject_->gbk.empty() ? 0 : -2;
        }
        return {};
    }
    const std::uint32_t* span = matches_->Span(matchNo, groupNo);
    if (span[0] == kUnset) {
        if (position != nullptr) {
            *position = -2;
        }
        return {};
    }
    const std::size_t begin = subject_->ByteOffset(span[0]);
    if (position != nullptr) {
        *position = static_cast<int>(begin);
    }
    return Text(subject_->gbk.substr(begin, subject_->ByteOffset(span[1]) - begin));
}

std::string_view RegexMatcher::MatchView(int matchNo, int groupNo) const
{
    const bool inRange =
        matches_ && matchNo >= 1 && matchNo <= matches_->Count() && groupNo >= 0 && groupNo <= matches_->groupCount;
    if (!inRange) {
        return {};
    }
    const std::uint32_t* span = matches_->Span(matchNo, groupNo);
    if (span[0] == kUnset) {
        return {};
    }
    const std::size_t begin = subject_->ByteOffset(span[0]);
    return subject_->gbk.substr(begin, subject_->ByteOffset(span[1]) - begin);
}

int RegexMatcher::SubMatchCount() const
{
    return MatchCount() > 0 ? matches_->groupCount : 0;
}

bool RegexMatcher::LimitReached() const
{
    return matches_ && matches_->limitReached;
}

void RegexMatcher::SetMatchCap(std::size_t cap)
{
    matchCap_ = cap;
}

void RegexMatcher::SetSubjectLent(bool lent)
{
    subjectLent_ = lent;
}

RegexMatcher::Failure RegexMatcher::LastFailure() const
{
    return failure_;
}

} // namespace textaccess
