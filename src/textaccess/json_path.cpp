#include "json_path.h"

#include <array>
#include <cstring>

#include "json_number.h"

namespace textaccess::json {
namespace {

// Per byte: 1 may start a name, 2 may continue one.
constexpr std::array<std::uint8_t, 256> kNameBytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
        table[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>((start ? 1 : 0) | (start || (c >= '0' && c <= '9') ? 2 : 0));
    }
    return table;
}();

bool IsNameStart(char c)
{
    return (kNameBytes[static_cast<unsigned char>(c)] & 1) != 0;
}

bool IsNameChar(char c)
{
    return (kNameBytes[static_cast<unsigned char>(c)] & 2) != 0;
}

} // namespace

bool IsAsciiOnly(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool FirstStepIsName(std::string_view path, PathForm form)
{
    return !(form == PathForm::TextTarget && !path.empty() && path.front() == '[');
}

bool ReadPathStep(std::string_view path, std::size_t& i, bool expectName, PathStep& step)
{
    step = {};
    if (expectName) {
        const std::size_t start = i;
        if (i >= path.size() || !IsNameStart(path[i])) {
            return false;
        }
        while (i < path.size() && IsNameChar(path[i])) {
            ++i;
        }
        step.name = path.substr(start, i - start);
        return true;
    }
    ++i; // '['
    bool negative = false;
    if (i < path.size() && path[i] == '-') {
        negative = true;
        ++i;
    }
    const std::size_t start = i;
    while (i < path.size() && path[i] >= '0' && path[i] <= '9') {
        ++i;
    }
    if (i == start || i >= path.size() || path[i] != ']') {
        return false;
    }
    // As an engine reads the number literal: long indexes round to the nearest double.
    const std::string_view digits = path.substr(start, i - start);
    double index = 0;
    if (digits.size() <= 15) {
        std::uint64_t exact = 0;
        for (const char digit : digits) {
            exact = exact * 10 + static_cast<std::uint64_t>(digit - '0');
        }
        index = static_cast<double>(exact);
    } else {
        index = LexemeToDouble(digits);
    }
    ++i;
    step.isIndex = true;
    step.index = negative ? -index : index;
    return true;
}

bool NextPathStepFollows(std::string_view path, std::size_t& i, bool& expectName, bool& malformed)
{
    malformed = false;
    if (i == path.size()) {
        return false;
    }
    if (path[i] == '.') {
        ++i;
        expectName = true;
        return true;
    }
    if (path[i] == '[') {
        expectName = false;
        return true;
    }
    malformed = true;
    return false;
}

bool ReadPath(std::string_view path, PathForm form, std::vector<PathStep>& steps)
{
    steps.clear();
    if (path.empty()) {
        return form == PathForm::Target;
    }
    std::size_t i = 0;
    bool expectName = FirstStepIsName(path, form);
    bool malformed = false;
    do {
        PathStep step;
        if (!ReadPathStep(path, i, expectName, step)) {
            return false;
        }
        steps.push_back(step);
    } while (NextPathStepFollows(path, i, expectName, malformed));
    return !malformed;
}

} // namespace textaccess::json
