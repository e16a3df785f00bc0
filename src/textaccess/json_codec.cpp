#include "json_codec.h"

#include "json_parse.h"
#include "text/codepage.h"

namespace textaccess::json {

std::string Codec::ToUtf8(std::string_view gbk) const
{
    std::string out;
    // Room for the parser's padding: the text is mostly parsed next.
    out.reserve(gbk.size() + gbk.size() / 2 + kParsePadding);
    text::AppendGbkAsUtf8(out, gbk);
    return out;
}

text::Text Codec::ToText(std::string_view wtf8) const
{
    return text::Wtf8ToGbk(wtf8);
}

} // namespace textaccess::json
