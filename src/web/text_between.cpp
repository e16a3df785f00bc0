#include "text_between.h"

namespace web {
namespace {

// "#引号" in GBK.
constexpr std::string_view kQuoteWord = "#\xD2\xFD\xBA\xC5";

} // namespace

Text TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker, int startPosition,
                 bool ignoreCase)
{
    const Text start = text::Replace(startMarker, kQuoteWord, "\"");
    const Text end = text::Replace(endMarker, kQuoteWord, "\"");
    if (end.empty()) {
        return {};
    }
    const int found = text::Find(text, start, startPosition < 1 ? 1 : startPosition, ignoreCase);
    if (found < 0) {
        return {};
    }
    const auto p = static_cast<std::size_t>(found - 1) + start.size();
    if (p >= text.size()) {
        return {};
    }
    const int endAt = text::Find(text, end, static_cast<int>(p + 1), ignoreCase);
    if (endAt < 0) {
        return {};
    }
    return Text(text.substr(p, static_cast<std::size_t>(endAt - 1) - p));
}

} // namespace web
