#pragma once

#include <string_view>

#include "text/text.h"

// The bytes of a web page, in one of the charsets pages declare, as GB18030 text. Nothing fails:
// every invalid sequence and every NUL byte becomes one U+FFFD, as a browser shows them, so no
// byte hides what follows it.
namespace text {

// GBK, GB2312 and GB18030, which browsers read alike (0x80 alone is the euro sign).
Text Gb18030PageToText(std::string_view bytes);
// A leading byte-order mark is dropped.
Text Utf8PageToText(std::string_view bytes);
// Big5 with the Hong Kong additions, as glibc's iconv reads it.
Text Big5PageToText(std::string_view bytes);
// A leading byte-order mark of that order is dropped; a lone surrogate is invalid.
Text Utf16PageToText(std::string_view bytes, bool bigEndian);

} // namespace text
