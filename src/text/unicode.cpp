#include "unicode.h"

#include <simdjson.h>

namespace text {

bool IsValidUtf8(std::string_view utf8)
{
    return simdjson::validate_utf8(utf8.data(), utf8.size());
}

} // namespace text
