#pragma once

#include <optional>
#include <string_view>

#include "search/controls.h"

// Which charset a detail page is read in, found as a browser finds it, and the page read so.
namespace search {

enum class PageCharset { Utf8, Gb18030, Big5, Utf16Le, Utf16Be };

// The charset an encoding label names, matched as browsers match labels: in any letter case,
// with blanks and quotes around it left out. Nothing for a label of no charset read here.
std::optional<PageCharset> CharsetOfLabel(std::string_view label);

// The charset parameter of a Content-Type value, when it names one read here.
std::optional<PageCharset> CharsetOfContentType(std::string_view contentType);

// The charset the first declaring <meta> names (its charset attribute, or an http-equiv
// Content-Type with its content), found by a browser's prescan of `head`, the page's first
// bytes: comments and the attributes of other tags are stepped over, an unknown label is passed by.
std::optional<PageCharset> CharsetOfMeta(std::string_view head);

// Bytes of a page the prescan reads.
inline constexpr std::size_t kPrescanBytes = 1024;

// The Content-Type header's charset, else a byte-order mark, else a <meta> in the first
// kPrescanBytes; UTF-8 when none of them names a charset read here.
PageCharset DetectPageCharset(std::string_view body, std::string_view contentType);

// The page as GBK text, read in the charset it declares. Invalid bytes and NUL bytes read as
// U+FFFD each.
Text PageBodyToText(const Bytes& body, std::string_view contentType);

} // namespace search
