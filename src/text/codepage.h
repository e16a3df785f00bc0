#pragma once

#include <string>
#include <string_view>

#include "text.h"

// Conversions between GB18030 (the superset of GBK: every GBK character keeps its GBK bytes),
// UTF-8 and UTF-16. None fails: an invalid sequence becomes one U+FFFD, and on the way to
// GB18030 a lone surrogate becomes "?".
namespace text {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::u16string GbkToUtf16(std::string_view gbk);
Text Utf16ToGbk(std::u16string_view utf16);

Text Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);

} // namespace text
