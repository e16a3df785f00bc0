#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// GBK-compatible (GB18030) text: bytes, lengths and positions in bytes, positions 1-based.
// Every search steps over a multi-byte character as a whole and never matches inside one.
namespace text {

using Text = std::string;
using Bytes = std::vector<std::uint8_t>;

// The bytes up to (not including) the first NUL byte, all of them when there is none.
Text TextUpToNul(const Bytes& bytes);
Text TextUpToNul(std::string_view bytes);
Bytes ToBytes(std::string_view text);

// Length in bytes of the character that starts at `index`: 4 for a GB18030 four-byte sequence,
// 2 for a lead byte (0x81 to 0xFE) followed by a byte that can end a two-byte code (0x40 to 0x7E,
// 0x80 to 0xFE), 1 for anything else: ASCII, 0x80, 0xFF, and a lead byte with no such byte after it.
std::size_t CharLength(std::string_view text, std::size_t index);

// Position of the first occurrence at or after `start` (below 1: the first byte), -1 when none.
// An empty needle gives `start` when a byte stands there, -1 otherwise.
int Find(std::string_view text, std::string_view needle, int start = 1, bool ignoreCase = false);
// Position of the last occurrence lying wholly before `before` (0 or less: anywhere), -1 when none.
int FindBackward(std::string_view text, std::string_view needle, int before = 0, bool ignoreCase = false);
bool Contains(std::string_view text, std::string_view needle, bool ignoreCase = false);

Text Left(std::string_view text, int n);
Text Right(std::string_view text, int n);
Text Middle(std::string_view text, int start, int n);

std::vector<Text> Split(std::string_view text, std::string_view separator);
Text Replace(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase = false);

// A space is ASCII 0x20 or the full-width space A1 A1; tabs, CR and LF are not spaces.
Text Trim(std::string_view text);
Text RemoveSpaces(std::string_view text);
Text ToLower(std::string_view text);
// Whether both are the same text with ASCII letters compared ignoring case (header names,
// charset labels, schemes); the bytes of a double-byte character are never folded.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The decimal number the text begins with; 0 when it begins with no digit.
long long ToInteger(std::string_view text);
Text NumberToText(long long value);

} // namespace text
