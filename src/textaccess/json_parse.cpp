#include "json_parse.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "json_arena.h"
#include "json_cancel.h"
#include "json_fallback_parser.h"
#include "json_key_cache.h"
#include "json_number.h"
#include "json_value.h"
#include "json_workspace.h"
#include "text/unicode.h"

namespace textaccess::json {
namespace {

static_assert(kParsePadding >= simdjson::SIMDJSON_PADDING);

constexpr std::size_t kMaxFastDepth = 256;
// A thread keeps the parser's buffers for its next parse up to this text size only.
constexpr std::size_t kMaxKeptCapacity = std::size_t{16} << 20;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ---- fast path: simdjson's DOM, copied into our tree ----

// Copies simdjson's DOM into our tree; recursive, so only texts of bounded nesting come here.
class DomCopy
{
public:
    DomCopy(Arena& arena, const CancelCheck& cancelled, ReadNames read)
        : arena_(arena), keys_(arena), poll_(cancelled), read_(read)
    {
    }
    ~DomCopy() { arena_.Refund(zeros_.capacity() * sizeof(Value*)); }

    Value* Copy(simdjson::dom::element element) { return Copy(element, read_.Empty()); }

    // An integer 0 may have been written "-0", which simdjson reads without its sign; one left out
    // of the tree is not looked at.
    bool SawIntegerZero() const { return !zeros_.empty(); }

    // Gives each integer zero copied the sign its literal in `text` has; `root` is the element
    // copied and `tokens` simdjson's structural indexes of the text. False when the walk did not
    // meet a zero literal where it counted one.
    bool SignZeros(simdjson::dom::element root, std::string_view text, std::span<const std::uint32_t> tokens)
    {
        text_ = text;
        tokens_ = tokens;
        SignZeros(root, read_.Empty());
        return !lost_ && nextZero_ == zeros_.size();
    }

private:
    // `whole`: every member below goes into the tree; otherwise only those a reader reaches.
    Value* Copy(simdjson::dom::element element, bool whole)
    {
        using simdjson::dom::element_type;
        poll_.Tick();
        switch (element.type()) {
        case element_type::ARRAY: {
            Value* array = arena_.New(Kind::Array);
            const simdjson::dom::array items = element.get_array().value_unsafe();
            array->Reserve(arena_, items.size());
            for (simdjson::dom::element item : items) {
                array->PushFast(arena_, Copy(item, whole));
            }
            return array;
        }
        case element_type::OBJECT: {
            Value* object = arena_.New(Kind::Object);
            const simdjson::dom::object members = element.get_object().value_unsafe();
            object->Reserve(arena_, members.size());
            if (members.size() >= Value::kIndexThreshold) {
                return CopyWide(*object, members, whole);
            }
            // Names in slots not seen yet in this object differ from all before them: only the
            // rest need the search for an earlier member of the same name.
            std::uint64_t seen = 0;
            for (simdjson::dom::key_value_pair member : members) {
                // A member left out is not even interned.
                const Use use = whole ? Use::Whole : UseOf(member.key);
                if (use == Use::None) {
                    continue;
                }
                const bool wholeBelow = use == Use::Whole;
                const KeyCache::Interned name = keys_.InternInSlot(member.key);
                const std::uint64_t bit = name.slot < KeyCache::kSlots ? std::uint64_t{1} << name.slot : 0;
                if (bit != 0 && (seen & bit) == 0) {
                    seen |= bit;
                    object->AppendMemberFast(arena_, name.key, Copy(member.value, wholeBelow));
                } else {
                    object->SetMember(arena_, name.key, Copy(member.value, wholeBelow));
                }
            }
            return object;
        }
        case element_type::INT64: {
            const std::int64_t integer = element.get_int64().value_unsafe();
            Value* number = arena_.NewNumber(static_cast<double>(integer));
            if (integer == 0) {
                NoteZero(number);
            }
            return number;
        }
        case element_type::UINT64:
            return arena_.NewNumber(static_cast<double>(element.get_uint64().value_unsafe()));
        case element_type::DOUBLE:
            return arena_.NewNumber(element.get_double().value_unsafe());
        case element_type::STRING:
            return arena_.NewString(element.get_string().value_unsafe());
        case element_type::BOOL:
            return arena_.New(element.get_bool().value_unsafe() ? Kind::True : Kind::False);
        case element_type::NULL_VALUE:
            break;
        }
        return arena_.New(Kind::Null);
    }

    // A wide object: its members go in as they come and are indexed at once. Kept out of Copy, whose
    // common case stays small.
    [[gnu::noinline]] Value* CopyWide(Value& object, simdjson::dom::object members, bool whole)
    {
        for (simdjson::dom::key_value_pair member : members) {
            const Use use = whole ? Use::Whole : UseOf(member.key);
            if (use != Use::None) {
                const std::string_view name = keys_.Intern(member.key);
                object.AppendUnindexed(name, Copy(member.value, use == Use::Whole));
            }
        }
        object.IndexMembers(arena_);
        return &object;
    }

    void NoteZero(Value* zero)
    {
        if (zeros_.size() == zeros_.capacity()) {
            // The list is the parse's memory too.
            arena_.Charge(std::max<std::size_t>(16, zeros_.capacity()) * sizeof(Value*));
            zeros_.reserve(std::max<std::size_t>(16, 2 * zeros_.capacity()));
        }
        zeros_.push_back(zero);
    }

    // Walks the DOM as Copy did, counting simdjson's tokens (its structural indexes, in document
    // order: every bracket, brace, colon and comma, and the start of every scalar), and meets the
    // integer zeros in the order they were copied, up to the last one.
    void SignZeros(simdjson::dom::element element, bool whole)
    {
        using simdjson::dom::element_type;
        if (lost_ || nextZero_ == zeros_.size()) {
            return;
        }
        switch (element.type()) {
        case element_type::ARRAY: {
            // The opening bracket, then before each element but the first a comma, then the closing one.
            const simdjson::dom::array items = element.get_array().value_unsafe();
            token_ += items.size() == 0 ? 1 : 0;
            for (simdjson::dom::element item : items) {
                ++token_;
                SignZeros(item, whole);
            }
            ++token_;
            return;
        }
        case element_type::OBJECT: {
            const simdjson::dom::object members = element.get_object().value_unsafe();
            token_ += members.size() == 0 ? 1 : 0;
            for (simdjson::dom::key_value_pair member : members) {
                // A comma (the brace before the first), the name and the colon.
                token_ += 3;
                const Use use = whole ? Use::Whole : UseOf(member.key);
                if (use == Use::None) {
                    token_ += Tokens(member.value);
                } else {
                    SignZeros(member.value, use == Use::Whole);
                }
            }
            ++token_;
            return;
        }
        case element_type::INT64:
            if (element.get_int64().value_unsafe() == 0) {
                const char first = token_ < tokens_.size() ? text_[tokens_[token_]] : '\0';
                lost_ = first != '-' && first != '0';
                if (first == '-') {
                    zeros_[nextZero_]->number = -0.0;
                }
                ++nextZero_;
            }
            ++token_;
            return;
        default:
            ++token_;
            return;
        }
    }

    // The tokens of a value left out of the tree.
    static std::uint32_t Tokens(simdjson::dom::element element)
    {
        using simdjson::dom::element_type;
        std::uint32_t tokens = 0;
        switch (element.type()) {
        case element_type::ARRAY: {
            const simdjson::dom::array items = element.get_array().value_unsafe();
            tokens = items.size() == 0 ? 2 : static_cast<std::uint32_t>(items.size()) + 1;
            for (simdjson::dom::element item : items) {
                tokens += Tokens(item);
            }
            return tokens;
        }
        case element_type::OBJECT: {
            const simdjson::dom::object members = element.get_object().value_unsafe();
            tokens = members.size() == 0 ? 2 : 3 * static_cast<std::uint32_t>(members.size()) + 1;
            for (simdjson::dom::key_value_pair member : members) {
                tokens += Tokens(member.value);
            }
            return tokens;
        }
        default:
            return 1;
        }
    }

    enum class Use : std::uint8_t { None, Steps, Whole };

    // What a reader does with members of this name; decided once per name a slot holds. The names
    // kept are simdjson's, which live as long as the copy.
    Use UseOf(std::string_view key)
    {
        if (key.empty() || key.size() > KeyCache::kMaxKey) {
            return Decide(key);
        }
        SlotDecision& decision = decisions_[KeyCache::SlotOf(key)];
        if (!KeyCache::SameShortKey(decision.key, key)) {
            decision = {key, Decide(key)};
        }
        return decision.use;
    }

    Use Decide(std::string_view key) const
    {
        const auto named = [&](std::span<const std::string_view> names) {
            return std::find(names.begin(), names.end(), key) != names.end();
        };
        if (named(read_.values)) {
            return Use::Whole;
        }
        if (named(read_.steps) || (!key.empty() && key.find_first_not_of("0123456789") == std::string_view::npos)) {
            return Use::Steps;
        }
        return Use::None;
    }

    struct SlotDecision
    {
        std::string_view key;
        Use use = Use::None;
    };

    Arena& arena_;
    KeyCache keys_;
    CancelPoll poll_;
    ReadNames read_;
    SlotDecision decisions_[KeyCache::kSlots]{};
    // The integer zeros copied, in document order.
    std::vector<Value*> zeros_;
    std::string_view text_;
    std::span<const std::uint32_t> tokens_;
    std::size_t nextZero_ = 0;
    std::uint32_t token_ = 0;
    bool lost_ = false;
};

// A "-0" at p that stands in a value's place (after "[", "," or ":") and is the whole number.
bool IsNegativeZeroAt(const char* begin, const char* end, const char* p)
{
    if (end - p < 2 || p[0] != '-' || p[1] != '0') {
        return false;
    }
    if (end - p > 2 && (IsDigit(p[2]) || p[2] == '.' || p[2] == 'e' || p[2] == 'E')) {
        return false;
    }
    const char* before = p;
    while (before > begin && IsBlank(before[-1])) {
        --before;
    }
    return before == begin || before[-1] == '[' || before[-1] == ',' || before[-1] == ':';
}

// simdjson reads the integer literal -0 as the integer 0; a JavaScript engine keeps its sign. Looks
// for "-0" in a value's place (inside a string too: it only costs a walk over the DOM). Many bytes
// at a time: dates and signs make "-" too common for a search per byte found.
bool HasNegativeZeroInteger(std::string_view text)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
#ifdef __SSE2__
    // Sixteen at a time: a "-" mask against the mask of "0" one byte further on.
    const __m128i minus = _mm_set1_epi8('-');
    const __m128i zero = _mm_set1_epi8('0');
    for (; end - p >= 17; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, minus), _mm_cmpeq_epi8(next, zero))));
        for (; hits != 0; hits &= hits - 1) {
            if (IsNegativeZeroAt(begin, end, p + std::countr_zero(hits))) {
                return true;
            }
        }
    }
#endif
    for (; end - p >= 9; p += 8) {
        std::uint64_t here;
        std::uint64_t next;
        std::memcpy(&here, p, 8);
        std::memcpy(&next, p + 1, 8);
        // A zero byte where "-" stands followed by "0".
        const std::uint64_t both = (here ^ (kOnes * '-')) | (next ^ (kOnes * '0'));
        if (((both - kOnes) & ~both & kHighs) != 0) {
            for (int k = 0; k < 8; ++k) {
                if (IsNegativeZeroAt(begin, end, p + k)) {
                    return true;
                }
            }
        }
    }
    for (; p < end; ++p) {
        if (IsNegativeZeroAt(begin, end, p)) {
            return true;
        }
    }
    return false;
}
} // namespace

std::string* ParseBuffer()
{
    Workspace* workspace = ThreadWorkspace();
    if (workspace == nullptr) {
        return nullptr;
    }
    workspace->text.clear();
    return &workspace->text;
}

namespace {

// simdjson's buffers for a text of n bytes take up to about 14 n: its tape 8 n, the structural
// indexes 4 n, unescaped strings 5/3 n. Under a budget it serves only texts whose buffers fit half.
bool FastPathFits(std::size_t size, std::size_t budget)
{
    return budget == 0 || size <= budget / 2 / 14;
}

// What a parse leaves with the thread beyond the caps goes back now, not at the thread's end.
void TrimThreadBuffers()
{
    Workspace* workspace = ThreadWorkspace();
    if (workspace == nullptr) {
        return;
    }
    if (workspace->parser.capacity() > kMaxKeptCapacity) {
        workspace->parser = simdjson::dom::parser();
    }
    if (workspace->text.capacity() > kMaxKeptCapacity) {
        std::string().swap(workspace->text);
    }
}

struct NotUtf8
{
};

Value* ParseOrThrow(std::string& utf8, Arena& arena, const CancelCheck& cancelled, ReadNames read, bool& ownParser)
{
    const std::size_t size = utf8.size();
    if (FastPathFits(size, arena.Budget())) {
        // simdjson reads a little past the end; padding the text in place spares it a copy.
        utf8.append(simdjson::SIMDJSON_PADDING, ' ');
        // The copy into our tree recurses, so the fast path stays shallow; deeper texts take the fallback.
        simdjson::dom::parser local;
        Workspace* workspace = ThreadWorkspace();
        simdjson::dom::parser& parser = workspace != nullptr ? workspace->parser : local;
        simdjson::dom::element root;
        const bool fits = parser.capacity() >= size && parser.max_depth() == kMaxFastDepth;
        simdjson::error_code error = fits ? simdjson::SUCCESS : parser.allocate(size, kMaxFastDepth);
        if (error == simdjson::SUCCESS) {
            error = parser.parse(utf8.data(), size, false).get(root);
        }
        utf8.resize(size);
        // simdjson checks the encoding of the whole text as it goes.
        if (error == simdjson::UTF8_ERROR) {
            throw NotUtf8{};
        }
        const bool parsed = error == simdjson::SUCCESS;
        if (parsed) {
            DomCopy copy(arena, cancelled, read);
            Value* tree = copy.Copy(root);
            // The text is looked at again only when it holds an integer 0 at all.
            if (!copy.SawIntegerZero()) {
                return tree;
            }
            // The tokens as simdjson found them, or our parser decides.
            const std::span<const std::uint32_t> tokens(parser.implementation->structural_indexes.get(),
                                                        parser.implementation->n_structural_indexes);
            if (!HasNegativeZeroInteger(utf8) || copy.SignZeros(root, utf8, tokens)) {
                return tree;
            }
        }
    }
    // Refused texts are rare (deep nesting, huge numbers, lone surrogates) or large; our parser decides.
    if (!text::IsValidUtf8(utf8)) {
        throw NotUtf8{};
    }
    ownParser = true;
    return ParseFallback(utf8, arena, cancelled);
}

} // namespace

void ReleaseThreadBuffers()
{
    if (Workspace* workspace = ThreadWorkspace()) {
        workspace->Release();
    }
}

ParseResult Parse(std::string& utf8, Arena& arena, const CancelCheck& cancelled, ReadNames read)
{
    ParseResult result;
    try {
        CancelPoll(cancelled).Now();
        result.value = ParseOrThrow(utf8, arena, cancelled, read, result.ownParser);
        result.status = result.value != nullptr ? ParseStatus::Parsed : ParseStatus::Invalid;
    } catch (const BudgetExceeded&) {
        result = {nullptr, ParseStatus::TooLarge, result.ownParser};
    } catch (const ParseCancelled&) {
        result = {nullptr, ParseStatus::Cancelled, result.ownParser};
    } catch (const NotUtf8&) {
        result = {nullptr, ParseStatus::NotUtf8, result.ownParser};
    }
    TrimThreadBuffers();
    return result;
}

} // namespace textaccess::json
