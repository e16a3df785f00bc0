#pragma once

#include <QString>

#include "text/codepage.h"
#include "text/text.h"

// Writing test texts in UTF-8 source: as the program's GBK text, or as the widgets' QString.
namespace support {

inline text::Text Gbk(const char* utf8)
{
    return text::Utf8ToGbk(utf8);
}

inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace support
