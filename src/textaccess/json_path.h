#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The path grammar of JsonDocument: member names joined by ".", each optionally followed by
// zero-based indexes in brackets ("result.list[3].title"). Paths are read, never evaluated.
namespace textaccess::json {

// How an operation takes its path: a member expression (never empty), a target (empty: the
// root) or a text target (also "[0].title", beginning with an index).
enum class PathForm : std::uint8_t { Member, Target, TextTarget };

struct PathStep
{
    bool isIndex = false;
    // A name (UTF-8, borrowed from the path) or an index, read as an engine reads the literal.
    std::string_view name;
    double index = 0;
};

// No byte of the text has its high bit set: such a path needs no conversion to UTF-8.
bool IsAsciiOnly(std::string_view text);

// Whether the first step of a non-empty path in this form is a name rather than an index.
bool FirstStepIsName(std::string_view path, PathForm form);

// The step at i (a name when `expectName`, else an index in brackets), moving i past it; false when
// none stands there.
bool ReadPathStep(std::string_view path, std::size_t& i, bool expectName, PathStep& step);

// After a step ending at i: true, with i past a "." and `expectName` set, when another step follows;
// false at the path's end, or with `malformed` set when something else stands there.
bool NextPathStepFollows(std::string_view path, std::size_t& i, bool& expectName, bool& malformed);

// Every step of a UTF-8 path; false for a malformed one. An empty path is well formed only as a target.
bool ReadPath(std::string_view path, PathForm form, std::vector<PathStep>& steps);

} // namespace textaccess::json
