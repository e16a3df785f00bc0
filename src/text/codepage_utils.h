#pragma once

#include <string_view>

#include "text/text.h"

namespace text {

// Code pages understood here; any other value is read as 936. The system code page (0) is
// GB18030, the superset of GBK, so no character is lost on the way.
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageSystem = 0;

// The UTF-8 text up to its first NUL, as GB18030 text (Utf8ToGbk converts every byte). Invalid
// sequences become one replacement character each; nothing fails.
Text Utf8ToGbkUpToNul(std::string_view utf8);
// The text up to its first NUL, read in `codePage`, as UTF-16LE code units followed by one zero unit.
Bytes MultiByteToUtf16(std::string_view text, int codePage = kCodePageUtf8);
// The UTF-16LE units up to the first zero unit, converted to `codePage`.
Text Utf16ToMultiByte(const Bytes& utf16, int codePage = kCodePageGbk);

} // namespace text
