#include "json_value.h"

#include "text/codepage.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace textaccess::json {
namespace {

static_assert(kParsePadding >= simdjson::SIMDJSON_PADDING);

constexpr std::size_t kIndexThreshold = 16;
constexpr std::size_t kMaxFastDepth = 256;
// A thread keeps the parser's buffers for texts up to this size only.
constexpr std::size_t kMaxKeptCapacity = std::size_t{64} << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal literal whose value does not fit a double: Infinity when it is too large, 0 when too
// small, as a JavaScript engine rounds it.
double OutOfRangeValue(std::string_view lexeme)
{
    const bool negative = !lexeme.empty() && lexeme.front() == '-';
    long long integerDigits = 0;
    long long firstSignificant = -1;
    long long digitIndex = 0;
    bool inFraction = false;
    std::size_t i = 0;
    for (; i < lexeme.size(); ++i) {
        const char c = lexeme[i];
        if (IsDigit(c)) {
            if (firstSignificant < 0 && c != '0') {
                firstSignificant = digitIndex;
            }
            ++digitIndex;
            if (!inFraction) {
                ++integerDigits;
            }
        } else if (c == '.') {
            inFraction = true;
        } else if (c == 'e' || c == 'E') {
            break;
        }
    }
    long long exponent = 0;
    if (i < lexeme.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < lexeme.size() && (lexeme[i] == '+' || lexeme[i] == '-')) {
            negativeExponent = lexeme[i] == '-';
            ++i;
        }
        for (; i < lexeme.size() && IsDigit(lexeme[i]); ++i) {
            exponent = std::min(exponent * 10 + (lexeme[i] - '0'), 1'000'000'000LL);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    double magnitude = 0;
    if (firstSignificant >= 0 && integerDigits - firstSignificant + exponent > 0) {
        magnitude = std::numeric_limits<double>::infinity();
    }
    return negative ? -magnitude : magnitude;
}

double LexemeToDouble(std::string_view lexeme)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        return OutOfRangeValue(lexeme);
    }
    return value;
}

// ---- fast path: simdjson's DOM, copied into our tree ----

// Member names repeat from object to object: each distinct name is copied once, and objects of
// one shape share their names' bytes, which also keeps later lookups in cache.
class KeyCache
{
public:
    explicit KeyCache(Arena& arena) : arena_(arena) {}

    std::string_view Intern(std::string_view key)
    {
        if (key.empty() || key.size() > kMaxKey) {
            return arena_.Copy(key);
        }
        const std::size_t slot = (key.size() * 31 + static_cast<unsigned char>(key.front()) * 7 +
                                  static_cast<unsigned char>(key.back())) % kSlots;
        std::string_view& cached = slots_[slot];
        if (cached.size() == key.size() && std::memcmp(cached.data(), key.data(), key.size()) == 0) {
            return cached;
        }
        cached = arena_.Copy(key);
        return cached;
    }

private:
    static constexpr std::size_t kSlots = 64;
    static constexpr std::size_t kMaxKey = 32;
    Arena& arena_;
    std::string_view slots_[kSlots]{};
};

Value* FromDom(simdjson::dom::element element, Arena& arena, KeyCache& keys)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::ARRAY: {
        Value* array = arena.New(Kind::Array);
        const simdjson::dom::array items = element.get_array().value_unsafe();
        array->Reserve(arena, items.size());
        for (simdjson::dom::element item : items) {
            array->Push(arena, FromDom(item, arena, keys));
        }
        return array;
    }
    case element_type::OBJECT: {
        Value* object = arena.New(Kind::Object);
        const simdjson::dom::object members = element.get_object().value_unsafe();
        object->Reserve(arena, members.size());
        for (simdjson::dom::key_value_pair member : members) {
            object->SetMember(arena, keys.Intern(member.key), FromDom(member.value, arena, keys));
        }
        return object;
    }
    case element_type::INT64:
        return arena.NewNumber(static_cast<double>(element.get_int64().value_unsafe()));
    case element_type::UINT64:
        return arena.NewNumber(static_cast<double>(element.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
        return arena.NewNumber(element.get_double().value_unsafe());
    case element_type::STRING:
        return arena.NewString(element.get_string().value_unsafe());
    case element_type::BOOL:
        return arena.New(element.get_bool().value_unsafe() ? Kind::True : Kind::False);
    case element_type::NULL_VALUE:
        break;
    }
    return arena.New(Kind::Null);
}

// simdjson reads the integer literal -0 as the integer 0; a JavaScript engine keeps its sign. Looks
// for "-0" in a value's place (after "[", "," or ":"); one inside a string only costs the fallback.
bool HasNegativeZeroInteger(std::string_view text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin;; ++p) {
        p = static_cast<const char*>(std::memchr(p, '-', static_cast<std::size_t>(end - p)));
        if (p == nullptr) {
            return false;
        }
        if (end - p < 2 || p[1] != '0') {
            continue;
        }
        if (end - p > 2 && (IsDigit(p[2]) || p[2] == '.' || p[2] == 'e' || p[2] == 'E')) {
            continue;
        }
        const char* before = p;
        while (before > begin && IsBlank(before[-1])) {
            --before;
        }
        if (before == begin || before[-1] == '[' || before[-1] == ',' || before[-1] == ':') {
            return true;
        }
    }
}

// ---- fallback: our own parser, iterative, for what simdjson refuses ----

class Parser
{
public:
    Parser(std::string_view text, Arena& arena) : text_(text), arena_(arena) {}

    Value* Run()
    {
        struct Frame {
            Value* container;
            std::string_view key;
        };
        std::vector<Frame> stack;
        Value* done = nullptr;
        for (;;) {
            // Read one value; containers are opened and their first element read on later rounds.
            SkipBlanks();
            if (AtEnd()) {
                return nullptr;
            }
            Value* value = nullptr;
            const char c = text_[pos_];
            if (c == '{' || c == '[') {
                ++pos_;
                Value* container = arena_.New(c == '{' ? Kind::Object : Kind::Array);
                SkipBlanks();
                const char close = c == '{' ? '}' : ']';
                if (!AtEnd() && text_[pos_] == close) {
                    ++pos_;
                    value = container;
                } else {
                    stack.push_back(Frame{container, {}});
                    if (c == '{' && !ReadKey(stack.back().key)) {
                        return nullptr;
                    }
                    continue;
                }
            } else {
                value = ReadScalar();
                if (!value) {
                    return nullptr;
                }
            }
            // Hand the value to the open containers, closing those that end here.
            for (;;) {
                if (stack.empty()) {
                    done = value;
                    break;
                }
                Frame& top = stack.back();
                if (top.container->kind == Kind::Array) {
                    top.container->Push(arena_, value);
                } else {
                    top.container->SetMember(arena_, top.key, value);
                }
                SkipBlanks();
                if (AtEnd()) {
                    return nullptr;
                }
                const char next = text_[pos_++];
                const bool isObject = top.container->kind == Kind::Object;
                if (next == ',') {
                    if (isObject && !ReadKey(top.key)) {
                        return nullptr;
                    }
                    break;
                }
                if (next != (isObject ? '}' : ']')) {
                    return nullptr;
                }
                value = top.container;
                stack.pop_back();
            }
            if (done != nullptr) {
                SkipBlanks();
                return AtEnd() ? done : nullptr;
            }
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
    }

    // A member name and its colon.
    bool ReadKey(std::string_view& key)
    {
        SkipBlanks();
        if (AtEnd() || text_[pos_] != '"') {
            return false;
        }
        buffer_.clear();
        if (!ReadString(buffer_)) {
            return false;
        }
        key = arena_.Copy(buffer_);
        SkipBlanks();
        if (AtEnd() || text_[pos_] != ':') {
            return false;
        }
        ++pos_;
        return true;
    }

    Value* ReadScalar()
    {
        const char c = text_[pos_];
        if (c == '"') {
            buffer_.clear();
            if (!ReadString(buffer_)) {
                return nullptr;
            }
            return arena_.NewString(buffer_);
        }
        if (c == '-' || IsDigit(c)) {
            return ReadNumber();
        }
        static constexpr struct {
            std::string_view word;
            Kind kind;
        } kWords[] = {{"true", Kind::True}, {"false", Kind::False}, {"null", Kind::Null}};
        for (const auto& w : kWords) {
            if (text_.substr(pos_, w.word.size()) == w.word) {
                pos_ += w.word.size();
                return arena_.New(w.kind);
            }
        }
        return nullptr;
    }

    Value* ReadNumber()
    {
        const std::size_t start = pos_;
        if (text_[pos_] == '-') {
            ++pos_;
        }
        if (AtEnd() || !IsDigit(text_[pos_])) {
            return nullptr;
        }
        if (text_[pos_] == '0') {
            ++pos_;
        } else {
            SkipDigits();
        }
        if (!AtEnd() && text_[pos_] == '.') {
            ++pos_;
            if (AtEnd() || !IsDigit(text_[pos_])) {
                return nullptr;
            }
            SkipDigits();
        }
        if (!AtEnd() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (!AtEnd() && (text_[pos_] == '+' || text_[pos_] == '-')) {
                ++pos_;
            }
            if (AtEnd() || !IsDigit(text_[pos_])) {
                return nullptr;
            }
            SkipDigits();
        }
        return arena_.NewNumber(LexemeToDouble(text_.substr(start, pos_ - start)));
    }

    void SkipDigits()
    {
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
            ++pos_;
        }
    }

    bool ReadHex4(std::uint32_t& unit)
    {
        if (text_.size() - pos_ < 4) {
            return false;
        }
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[pos_++];
            unit <<= 4;
            if (IsDigit(h)) {
                unit |= static_cast<std::uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                unit |= static_cast<std::uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                unit |= static_cast<std::uint32_t>(h - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // The string at the opening quote; a lone surrogate escape is kept as its own code unit.
    bool ReadString(std::string& out)
    {
        ++pos_;
        for (;;) {
            const std::size_t runStart = pos_;
            while (pos_ < text_.size()) {
                const auto b = static_cast<unsigned char>(text_[pos_]);
                if (b == '"' || b == '\\' || b < 0x20) {
                    break;
                }
                ++pos_;
            }
            out.append(text_.substr(runStart, pos_ - runStart));
            if (AtEnd()) {
                return false;
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\' || AtEnd()) {
                return false;
            }
            const char e = text_[pos_++];
            switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                std::uint32_t unit;
                if (!ReadHex4(unit)) {
                    return false;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
                    const std::size_t save = pos_;
                    pos_ += 2;
                    std::uint32_t low;
                    if (ReadHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        pos_ = save;
                    }
                }
                text::AppendUtf8(out, unit);
                break;
            }
            default:
                return false;
            }
        }
    }

    std::string_view text_;
    Arena& arena_;
    std::size_t pos_ = 0;
    std::string buffer_;
};

// ---- writer ----

bool NeedsUnicodeEscape(std::uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x600 && cp <= 0x604) || cp == 0x70F
        || cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x200C && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F)
        || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF);
}

void AppendQuoted(std::string& out, std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t runStart = i;
        while (i < s.size()) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x20 || b == '"' || b == '\\' || b >= 0x7F) {
                break;
            }
            ++i;
        }
        out.append(s.substr(runStart, i - runStart));
        if (i >= s.size()) {
            break;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = 1;
        std::uint32_t cp = b;
        if (b >= 0xF0 && i + 3 < s.size()) {
            length = 4;
            cp = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
        } else if (b >= 0xE0 && i + 2 < s.size()) {
            length = 3;
            cp = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
        } else if (b >= 0xC0 && i + 1 < s.size()) {
            length = 2;
            cp = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (NeedsUnicodeEscape(cp)) {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) {
                    out.push_back(kHex[(cp >> shift) & 0xF]);
                }
            } else {
                out.append(s.substr(i, length));
            }
        }
        i += length;
    }
    out.push_back('"');
}

void AppendScalar(std::string& out, const Value* value)
{
    if (value == nullptr) {
        out += "null";
        return;
    }
    switch (value->kind) {
    case Kind::Number:
        if (std::isfinite(value->number)) {
            out += NumberToString(value->number);
        } else {
            out += "null";
        }
        break;
    case Kind::String:
        AppendQuoted(out, value->string);
        break;
    case Kind::True:
        out += "true";
        break;
    case Kind::False:
        out += "false";
        break;
    default:
        out += "null";
    }
}

} // namespace

namespace {

constexpr std::size_t kSystemBlock = std::size_t{2} << 20;

// What a thread keeps from one parse for the next: simdjson's buffers, the text buffer and the
// largest arena block released. A fresh multi-megabyte buffer costs a page fault per page touched,
// more than parsing into it, so an answer loaded after the first reuses pages already mapped.
struct Workspace
{
    simdjson::dom::parser parser;
    std::string text;
    void* spareBlock = nullptr;
    std::size_t spareSize = 0;

    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace();

    void ReleaseSpare()
    {
#ifdef __linux__
        if (spareBlock != nullptr) {
            munmap(spareBlock, spareSize);
        }
#endif
        spareBlock = nullptr;
        spareSize = 0;
    }
};

// Trivially destructible, so it can still be read while the thread's other objects go away: an
// arena released after the workspace (by a static document at exit) then goes straight back to
// the system.
thread_local bool workspaceGone = false;

Workspace::~Workspace()
{
    ReleaseSpare();
    workspaceGone = true;
}

// nullptr once the thread's workspace is gone.
Workspace* ThreadWorkspace()
{
    if (workspaceGone) {
        return nullptr;
    }
    thread_local Workspace workspace;
    return &workspace;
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

void ReleaseThreadBuffers()
{
    if (workspaceGone) {
        return;
    }
    Workspace* workspace = ThreadWorkspace();
    workspace->parser = simdjson::dom::parser();
    std::string().swap(workspace->text);
    workspace->ReleaseSpare();
}

void* Arena::BlockSource::do_allocate(std::size_t bytes, std::size_t alignment)
{
#ifdef __linux__
    if (bytes >= kSystemBlock) {
        Workspace* workspace = ThreadWorkspace();
        std::size_t size = bytes;
        void* block = nullptr;
        if (workspace != nullptr && workspace->spareSize >= bytes) {
            block = std::exchange(workspace->spareBlock, nullptr);
            size = std::exchange(workspace->spareSize, 0);
        } else {
            block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) {
                throw std::bad_alloc();
            }
            madvise(block, bytes, MADV_HUGEPAGE);
        }
        systemBlocks_.push_back({block, size});
        return block;
    }
#endif
    return ::operator new(bytes, std::align_val_t(alignment));
}

void Arena::BlockSource::do_deallocate(void* block, [[maybe_unused]] std::size_t bytes, std::size_t alignment)
{
#ifdef __linux__
    if (bytes >= kSystemBlock) {
        const auto it = std::find_if(systemBlocks_.begin(), systemBlocks_.end(),
                                     [&](const SystemBlock& b) { return b.address == block; });
        const std::size_t size = it->size;
        systemBlocks_.erase(it);
        Workspace* workspace = ThreadWorkspace();
        if (workspace != nullptr && size > workspace->spareSize) {
            workspace->ReleaseSpare();
            workspace->spareBlock = block;
            workspace->spareSize = size;
        } else {
            munmap(block, size);
        }
        return;
    }
#endif
    ::operator delete(block, std::align_val_t(alignment));
}

Arena::Arena(std::size_t sizeHint) : resource_(std::max<std::size_t>(sizeHint, 1024), &blocks_) {}

Value* Arena::New(Kind kind)
{
    return new (resource_.allocate(sizeof(Value), alignof(Value))) Value(kind);
}

Value* Arena::NewNumber(double number)
{
    Value* value = New(Kind::Number);
    value->number = number;
    return value;
}

Value* Arena::NewString(std::string_view string)
{
    Value* value = New(Kind::String);
    value->string = Copy(string);
    return value;
}

std::string_view Arena::Copy(std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    char* copy = static_cast<char*>(resource_.allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
}

void Value::Reserve(Arena& arena, std::size_t capacity)
{
    if (capacity <= children.capacity) {
        return;
    }
    auto* items = static_cast<Value**>(arena.Resource()->allocate(capacity * sizeof(Value*), alignof(Value*)));
    std::copy_n(children.items, children.size, items);
    children.items = items;
    if (kind == Kind::Object) {
        auto* keys = static_cast<std::string_view*>(
            arena.Resource()->allocate(capacity * sizeof(std::string_view), alignof(std::string_view)));
        std::uninitialized_copy_n(children.keys, children.size, keys);
        children.keys = keys;
    }
    children.capacity = static_cast<std::uint32_t>(capacity);
}

void Value::Push(Arena& arena, Value* item)
{
    if (children.size == children.capacity) {
        Reserve(arena, std::max<std::size_t>(4, std::size_t{children.capacity} * 2));
    }
    children.items[children.size++] = item;
}

void Value::Resize(Arena& arena, std::size_t size)
{
    if (size > children.capacity) {
        Reserve(arena, std::max(size, std::size_t{children.capacity} * 2));
    }
    std::fill(children.items + std::min<std::size_t>(children.size, size), children.items + size, nullptr);
    children.size = static_cast<std::uint32_t>(size);
}

void Value::Erase(std::size_t i)
{
    std::copy(children.items + i + 1, children.items + children.size, children.items + i);
    --children.size;
}

namespace {

// Member names are short and mostly differ in length or first byte; this spares a library call.
inline bool SameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

Value* Value::Member(std::string_view key) const
{
    if (children.index != nullptr) {
        const auto it = children.index->find(key);
        return it == children.index->end() ? nullptr : children.items[it->second];
    }
    for (std::size_t i = 0; i < children.size; ++i) {
        if (SameKey(children.keys[i], key)) {
            return children.items[i];
        }
    }
    return nullptr;
}

void Value::SetMember(Arena& arena, std::string_view key, Value* value)
{
    if (children.index != nullptr) {
        const auto [it, inserted] = children.index->try_emplace(key, children.size);
        if (!inserted) {
            children.items[it->second] = value;
            return;
        }
    } else {
        for (std::size_t i = 0; i < children.size; ++i) {
            if (SameKey(children.keys[i], key)) {
                children.items[i] = value;
                return;
            }
        }
    }
    if (children.size == children.capacity) {
        Reserve(arena, std::max<std::size_t>(4, std::size_t{children.capacity} * 2));
    }
    children.keys[children.size] = key;
    children.items[children.size++] = value;
    if (children.index == nullptr && children.size >= kIndexThreshold) {
        using Index = std::pmr::unordered_map<std::string_view, std::uint32_t>;
        std::pmr::memory_resource* resource = arena.Resource();
        children.index = new (resource->allocate(sizeof(Index), alignof(Index))) Index(resource);
        children.index->reserve(children.size * 2);
        for (std::uint32_t i = 0; i < children.size; ++i) {
            children.index->emplace(children.keys[i], i);
        }
    }
}

Value* Parse(std::string& utf8, Arena& arena)
{
    const std::size_t size = utf8.size();
    if (!HasNegativeZeroInteger(utf8)) {
        // simdjson reads a little past the end; padding the text in place spares it a copy.
        utf8.append(simdjson::SIMDJSON_PADDING, ' ');
        // The copy into our tree recurses, so the fast path stays shallow; deeper texts take the fallback.
        simdjson::dom::parser local;
        Workspace* workspace = ThreadWorkspace();
        simdjson::dom::parser& parser = workspace != nullptr ? workspace->parser : local;
        simdjson::dom::element root;
        const bool fits = parser.capacity() >= size && parser.max_depth() == kMaxFastDepth;
        const bool parsed = (fits || parser.allocate(size, kMaxFastDepth) == simdjson::SUCCESS)
            && parser.parse(utf8.data(), size, false).get(root) == simdjson::SUCCESS;
        utf8.resize(size);
        if (parsed) {
            KeyCache keys(arena);
            Value* tree = FromDom(root, arena, keys);
            if (parser.capacity() > kMaxKeptCapacity) {
                parser = simdjson::dom::parser();
            }
            return tree;
        }
    }
    // Refused texts are rare (deep nesting, huge numbers, lone surrogates); our parser decides.
    return Parser(utf8, arena).Run();
}

std::string Serialize(const Value& root)
{
    std::string out;
    if (root.kind == Kind::Undefined) {
        return out;
    }
    struct Frame {
        const Value* container;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto open = [&](const Value* value) {
        if (value != nullptr && (value->kind == Kind::Array || value->kind == Kind::Object)) {
            out.push_back(value->kind == Kind::Array ? '[' : '{');
            stack.push_back(Frame{value, 0});
        } else {
            AppendScalar(out, value);
        }
    };
    open(&root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Value* container = top.container;
        if (container->kind == Kind::Array) {
            if (top.next == container->Size()) {
                out.push_back(']');
                stack.pop_back();
                continue;
            }
            if (top.next > 0) {
                out.push_back(',');
            }
            const Value* item = container->Item(top.next++);
            open(item != nullptr && item->kind == Kind::Undefined ? nullptr : item);
        } else {
            // Members without a value are left out.
            while (top.next < container->Size() && container->Item(top.next)->kind == Kind::Undefined) {
                ++top.next;
            }
            if (top.next == container->Size()) {
                out.push_back('}');
                stack.pop_back();
                continue;
            }
            if (out.back() != '{') {
                out.push_back(',');
            }
            const std::size_t i = top.next++;
            AppendQuoted(out, container->Key(i));
            out.push_back(':');
            open(container->Item(i));
        }
    }
    return out;
}

std::string NumberToString(double number)
{
    if (std::isnan(number)) {
        return "NaN";
    }
    if (number == 0) {
        return "0";
    }
    if (std::isinf(number)) {
        return number < 0 ? "-Infinity" : "Infinity";
    }
    std::string out;
    if (number < 0) {
        out.push_back('-');
        number = -number;
    }
    // Shortest round-trip digits d.ddd and exponent; ECMAScript calls the digit count k and n = exponent + 1.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, ePos)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+') {
        expText.remove_prefix(1);
    }
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

bool StringToNumber(std::string_view text, double& number)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits with an optional fraction and exponent, nothing else.
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t expStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        if (i == expStart) {
            return false;
        }
    }
    if (i != text.size()) {
        return false;
    }
    const double magnitude = LexemeToDouble(text);
    number = negative ? -magnitude : magnitude;
    return true;
}

bool IsValidUtf8(std::string_view text)
{
    return simdjson::validate_utf8(text.data(), text.size());
}

std::size_t Utf16Length(std::string_view wtf8)
{
    std::size_t units = 0;
    for (const char c : wtf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) {
            units += b >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

} // namespace textaccess::json
