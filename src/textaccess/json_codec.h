#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/iconv_handle.h"
#include "text/text.h"

namespace textaccess::json {

// GB18030 text to and from the tree's WTF-8, with the conversion descriptors opened once per
// document: opening one per call would cost more than reading a member.
class Codec
{
public:
    // Invalid GB18030 sequences become U+FFFD, as text::GbkToUtf16 reads them.
    std::string ToUtf8(std::string_view gbk);
    // A lone surrogate, or a character GB18030 lacks, becomes "?".
    text::Text ToText(std::string_view wtf8);

private:
    std::unique_ptr<text::IconvHandle> toUtf8_;
    std::unique_ptr<text::IconvHandle> toText_;
};

} // namespace textaccess::json
