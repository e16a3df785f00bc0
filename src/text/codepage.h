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
// Appends the UTF-8 bytes of one code point; a surrogate gets its three-byte (WTF-8) form.
void AppendUtf8(std::string& out, char32_t cp);
// Appends the UTF-8 form of `gbk` to `out`, so a caller can reserve room of its own first.
void AppendGbkAsUtf8(std::string& out, std::string_view gbk);
// UTF-8 that may hold encoded lone surrogates (as JSON strings can) to GB18030: each lone
// surrogate becomes "?".
Text Wtf8ToGbk(std::string_view wtf8);

} // namespace text
