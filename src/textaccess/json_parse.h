#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "json_cancel.h"

namespace textaccess::json {

class Arena;
struct Value;

// Room a text handed to Parse should have beyond its end, so that padding it costs no copy.
constexpr std::size_t kParsePadding = 64;

// An empty buffer for the text of the next Parse on this thread. It keeps its capacity from parse to
// parse; Parse pads it in place. nullptr while the thread ends.
std::string* ParseBuffer();

// Gives back what this thread keeps for its next Parse at once, not when the thread ends.
void ReleaseThreadBuffers();

enum class ParseStatus { Parsed, Invalid, TooLarge, Cancelled, NotUtf8 };

struct ParseResult
{
    Value* value = nullptr; // nullptr unless Parsed
    ParseStatus status = ParseStatus::Invalid;
    // The text went through our own parser: simdjson refused it, or it is too large for its buffers.
    bool ownParser = false;
};

// What a reader of the tree will ask for: the member names its paths step through, and those whose
// values it reads whole (as text, JSON or number). Members of other names may be left out of the tree
// below the root and below members stepped through, except names of digits only, which index steps
// reach. Nothing given: nothing is left out.
struct ReadNames
{
    std::span<const std::string_view> steps;
    std::span<const std::string_view> values;

    bool Empty() const { return steps.empty() && values.empty(); }
};

// Parses one JSON text (UTF-8) of the strict grammar with a JavaScript engine's number and escape
// rules into the arena. Nothing but JSON blanks may surround the value. TooLarge when the tree would
// pass the arena's budget, Cancelled when `cancelled` said so, NotUtf8 when the text is not valid
// UTF-8 (then nothing was parsed); what was built stays in the arena.
// The text is padded for the parser while it runs and given back unchanged. `read` only ever makes
// the tree smaller: what its names lead to reads the same.
ParseResult Parse(std::string& utf8, Arena& arena, const CancelCheck& cancelled = {}, ReadNames read = {});

} // namespace textaccess::json
