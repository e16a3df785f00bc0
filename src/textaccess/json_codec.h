#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/text.h"

namespace textaccess::json {

// GB18030 text to and from the tree's WTF-8 (UTF-8 that may hold lone surrogates).
class Codec
{
public:
    // Invalid GB18030 sequences become U+FFFD, as text::GbkToUtf16 reads them.
    std::string ToUtf8(std::string_view gbk) const;
    // A lone surrogate, or a character GB18030 lacks, becomes "?".
    text::Text ToText(std::string_view wtf8) const;
};

} // namespace textaccess::json
