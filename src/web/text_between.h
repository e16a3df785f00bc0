#pragma once

#include <string_view>

#include "text/text.h"

namespace web {

using text::Text;

// The bytes between the first start marker at or after `startPosition` and the next end marker
// after it; empty when either is missing. "#引号" in a marker stands for a double quote.
Text TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker, int startPosition = 1,
                 bool ignoreCase = false);

} // namespace web
