#pragma once

#include <cstdint>
#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The document tree behind JsonDocument. Every node, string and container of a tree lives in the
// tree's Arena and is released with it in one piece: loading an answer costs no allocation per value
// and dropping it no walk over the tree, however deep. Strings and member names are WTF-8: UTF-8 in
// which a lone surrogate (from a "\ud800" escape) keeps its own three-byte form.
namespace textaccess::json {

enum class Kind : std::uint8_t { Undefined, Null, False, True, Number, String, Array, Object };

struct Value;

class Arena
{
public:
    explicit Arena(std::size_t sizeHint = 0);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    Value* New(Kind kind);
    Value* NewNumber(double number);
    Value* NewString(std::string_view string);
    std::string_view Copy(std::string_view bytes);
    std::pmr::memory_resource* Resource() { return &resource_; }

private:
    // Where the arena's blocks come from: large ones straight from the system, on huge pages where
    // the system offers them, because touching a fresh page costs more than building a node in it.
    class BlockSource : public std::pmr::memory_resource
    {
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        struct SystemBlock {
            void* address;
            std::size_t size;
        };
        // A reused block may be larger than asked for; its own size is what goes back.
        std::vector<SystemBlock> systemBlocks_;
    };

    BlockSource blocks_;
    std::pmr::monotonic_buffer_resource resource_;
};

struct Value
{
    explicit Value(Kind k) : kind(k), children{} {}

    std::size_t Size() const { return children.size; }
    // Element or member value i; a null element is a hole in an array.
    Value*& Item(std::size_t i) const { return children.items[i]; }
    std::string_view Key(std::size_t i) const { return children.keys[i]; }

    // Arrays.
    void Reserve(Arena& arena, std::size_t capacity);
    void Push(Arena& arena, Value* item);
    void Resize(Arena& arena, std::size_t size);
    void Erase(std::size_t i);

    // Objects: the member's value, nullptr when there is no such member.
    Value* Member(std::string_view key) const;
    // A repeated name keeps its first position and takes the new value. The key must live in the arena.
    void SetMember(Arena& arena, std::string_view key, Value* value);

    struct Children {
        Value** items;
        // Member names parallel to `items`, objects only.
        std::string_view* keys;
        // Built once an object grows large, so that member lookup and insertion stay O(1).
        std::pmr::unordered_map<std::string_view, std::uint32_t>* index;
        std::uint32_t size;
        std::uint32_t capacity;
    };

    Kind kind;
    // Which member holds follows from the kind; a node is small, as an answer has many of them.
    union {
        double number;
        // Arena bytes; strings never change once made.
        std::string_view string;
        Children children;
    };
};

// Room a text handed to Parse should have beyond its end, so that padding it costs no copy.
constexpr std::size_t kParsePadding = 64;

// An empty buffer for the text of the next Parse on this thread. It keeps its capacity from parse to
// parse; Parse pads it in place. nullptr while the thread ends.
std::string* ParseBuffer();

// Gives back what this thread keeps for its next Parse; for a thread that parses no more.
void ReleaseThreadBuffers();

// Parses one JSON text (UTF-8) of the strict grammar with a JavaScript engine's number and escape
// rules into the arena. Nothing but JSON blanks may surround the value. nullptr when it does not parse.
// The text is padded for the parser while it runs and given back unchanged.
Value* Parse(std::string& utf8, Arena& arena);

// The compact JSON text of the value, as a JavaScript engine's JSON.stringify writes it (WTF-8).
// An undefined value gives empty text.
std::string Serialize(const Value& value);

// ECMAScript Number::toString: shortest round-trip digits, "1e+21", "1.5e-7", "Infinity", "NaN".
std::string NumberToString(double number);

// The number a string holds when it is a plain decimal number (blanks around it allowed).
bool StringToNumber(std::string_view text, double& number);

bool IsValidUtf8(std::string_view text);

// Number of UTF-16 code units of a WTF-8 string.
std::size_t Utf16Length(std::string_view wtf8);

} // namespace textaccess::json
