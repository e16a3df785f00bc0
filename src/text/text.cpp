#include "text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gb18030_decode.h"

namespace text {
namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares the needle with the text at `at`, character by character: letter case is folded
// only on single-byte characters, so a trail byte such as 0x41 never matches 'a'.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view needle, bool ignoreCase)
{
    if (at + needle.size() > text.size()) {
        return false;
    }
    if (!ignoreCase) {
        return std::memcmp(text.data() + at, needle.data(), needle.size()) == 0;
    }
    std::size_t i = 0;
    while (i < needle.size()) {
        const std::size_t len = CharLength(needle, i);
        if (len == 1) {
            if (FoldAscii(text[at + i]) != FoldAscii(needle[i])) {
                return false;
            }
        } else if (std::memcmp(text.data() + at + i, needle.data() + i, len) != 0) {
            return false;
        }
        i += len;
    }
    return true;
}

// Walks character boundaries from `from` (a boundary) to the first boundary at or after `target`.
std::size_t BoundaryAtOrAfter(std::string_view text, std::size_t from, std::size_t target)
{
    while (from < target) {
        from += CharLength(text, from);
    }
    return from;
}

// 0-based offset of the first occurrence at a character boundary at or after the boundary `from`.
std::size_t FindOffset(std::string_view text, std::string_view needle, std::size_t from, bool ignoreCase)
{
    if (needle.empty()) {
        return from < text.size() ? from : std::string_view::npos;
    }
    std::size_t boundary = from;
    while (boundary < text.size()) {
        std::size_t candidate;
        if (ignoreCase) {
            candidate = boundary;
            while (candidate < text.size() && !MatchesAt(text, candidate, needle, true)) {
                candidate += CharLength(text, candidate);
            }
            return candidate < text.size() ? candidate : std::string_view::npos;
        }
        candidate = text.find(needle, boundary);
        if (candidate == std::string_view::npos) {
            return candidate;
        }
        boundary = BoundaryAtOrAfter(text, boundary, candidate);
        if (boundary == candidate) {
            return candidate;
        }
    }
    return std::string_view::npos;
}

bool IsSpaceAt(std::string_view text, std::size_t i)
{
    if (text[i] == ' ') {
        return true;
    }
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xA1 &&
           static_cast<unsigned char>(text[i + 1]) == 0xA1;
}

} // namespace

Text TextUpToNul(const Bytes& bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    return Text(bytes.begin(), end);
}

Text TextUpToNul(std::string_view bytes)
{
    return Text(bytes.substr(0, bytes.find('\0')));
}

Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::size_t CharLength(std::string_view text, std::size_t index)
{
    const auto b = static_cast<unsigned char>(text[index]);
    if (!IsLeadByte(b) || index + 1 >= text.size()) {
        return 1;
    }
    const auto b2 = static_cast<unsigned char>(text[index + 1]);
    if (IsPairTrail(b2)) {
        return 2;
    }
    if (IsFourByteDigit(b2) && index + 3 < text.size() && IsLeadByte(static_cast<unsigned char>(text[index + 2])) &&
        IsFourByteDigit(static_cast<unsigned char>(text[index + 3]))) {
        return 4;
    }
    return 1;
}

int Find(std::string_view text, std::string_view needle, int start, bool ignoreCase)
{
    if (start < 1) {
        start = 1;
    }
    if (static_cast<std::size_t>(start) > text.size()) {
        return -1;
    }
    // A start inside a character moves to the next character boundary.
    const std::size_t from = BoundaryAtOrAfter(text, 0, static_cast<std::size_t>(start - 1));
    const std::size_t at = FindOffset(text, needle, from, ignoreCase);
    return at == std::string_view::npos ? -1 : static_cast<int>(at + 1);
}

int FindBackward(std::string_view text, std::string_view needle, int before, bool ignoreCase)
{
    std::size_t limit = text.size();
    if (before > 0 && static_cast<std::size_t>(before - 1) < limit) {
        limit = static_cast<std::size_t>(before - 1);
    }
    int found = -1;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = FindOffset(text, needle, from, ignoreCase);
        if (at == std::string_view::npos || at + needle.size() > limit) {
            break;
        }
        found = static_cast<int>(at + 1);
        if (at >= text.size()) {
            break;
        }
        from = at + CharLength(text, at);
    }
    return found;
}

bool Contains(std::string_view text, std::string_view needle, bool ignoreCase)
{
    return FindOffset(text, needle, 0, ignoreCase) != std::string_view::npos;
}

Text Left(std::string_view text, int n)
{
    if (n <= 0) {
        return {};
    }
    return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text Right(std::string_view text, int n)
{
    if (n <= 0) {
        return {};
    }
    const auto count = std::min(text.size(), static_cast<std::size_t>(n));
    return Text(text.substr(text.size() - count));
}

Text Middle(std::string_view text, int start, int n)
{
    if (start < 1 || static_cast<std::size_t>(start) > text.size() || n <= 0) {
        return {};
    }
    return Text(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

std::vector<Text> Split(std::string_view text, std::string_view separator)
{
    std::vector<Text> pieces;
    if (text.empty()) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t at = FindOffset(text, separator, from, false);
        if (at == std::string_view::npos) {
            if (from < text.size()) {
                pieces.emplace_back(text.substr(from));
            }
            break;
        }
        pieces.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    return pieces;
}

Text Replace(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase)
{
    if (from.empty()) {
        return Text(text);
    }
    Text result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = FindOffset(text, from, pos, ignoreCase);
        if (at == std::string_view::npos) {
            result.append(text.substr(pos));
            break;
        }
        result.append(text.substr(pos, at - pos));
        result.append(to);
        pos = at + from.size();
    }
    return result;
}

Text Trim(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsSpaceAt(text, begin)) {
        begin += text[begin] == ' ' ? 1 : 2;
    }
    // Trailing spaces: walk characters so that a trail byte A1 is never taken for half a space.
    std::size_t end = begin;
    std::size_t i = begin;
    while (i < text.size()) {
        const std::size_t len = CharLength(text, i);
        const bool space = IsSpaceAt(text, i) && (text[i] == ' ' || len == 2);
        i += len;
        if (!space) {
            end = i;
        }
    }
    return Text(text.substr(begin, end - begin));
}

Text RemoveSpaces(std::string_view text)
{
    Text result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = CharLength(text, i);
        const bool space = IsSpaceAt(text, i) && (text[i] == ' ' || len == 2);
        if (!space) {
            result.append(text.substr(i, len));
        }
        i += len;
    }
    return result;
}

Text ToLower(std::string_view text)
{
    Text result(text);
    std::size_t i = 0;
    while (i < result.size()) {
        const std::size_t len = CharLength(result, i);
        if (len == 1) {
            result[i] = FoldAscii(result[i]);
        }
        i += len;
    }
    return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && MatchesAt(a, 0, b, true);
}

long long ToInteger(std::string_view text)
{
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        if (value > (std::numeric_limits<long long>::max() - 9) / 10) {
            return value; // saturate instead of overflowing on absurdly long digit runs
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

Text NumberToText(long long value)
{
    return std::to_string(value);
}

} // namespace text
