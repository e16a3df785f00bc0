#include "ecma_syntax.h"

namespace textaccess {

int HexValue(char16_t c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int CountCapturingGroups(std::u16string_view pattern)
{
    int count = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == '\\') {
            i += 2;
        } else if (c == '[') {
            ++i;
            if (i < pattern.size() && pattern[i] == '^') {
                ++i;
            }
            while (i < pattern.size() && pattern[i] != ']') {
                i += pattern[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else {
            if (c == '(' && (i + 1 >= pattern.size() || pattern[i + 1] != '?')) {
                ++count;
            }
            ++i;
        }
    }
    return count;
}

bool IsBraceQuantifierAt(std::u16string_view pattern, std::size_t at)
{
    if (at >= pattern.size() || pattern[at] != '{') {
        return false;
    }
    ++at;
    if (at >= pattern.size() || !IsDigit(pattern[at])) {
        return false;
    }
    while (at < pattern.size() && IsDigit(pattern[at])) {
        ++at;
    }
    if (at < pattern.size() && pattern[at] == ',') {
        ++at;
        while (at < pattern.size() && IsDigit(pattern[at])) {
            ++at;
        }
    }
    return at < pattern.size() && pattern[at] == '}';
}

unsigned long ReadDecimal(std::u16string_view pattern, std::size_t& at)
{
    unsigned long value = 0;
    while (at < pattern.size() && IsDigit(pattern[at])) {
        value = value > 100000000 ? value : value * 10 + (pattern[at] - '0');
        ++at;
    }
    return value;
}

bool ReadHexDigits(std::u16string_view pattern, std::size_t at, std::size_t count, char32_t& value)
{
    if (at + count > pattern.size()) {
        return false;
    }
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int h = HexValue(pattern[at + k]);
        if (h < 0) {
            return false;
        }
        value = value * 16 + static_cast<char32_t>(h);
    }
    return true;
}

} // namespace textaccess
