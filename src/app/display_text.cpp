#include "app/display_text.h"

#include <algorithm>
#include <string_view>

#include "text/codepage.h"

namespace app {

bool IsBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString WithoutBidiControls(QStringView value)
{
    QString result;
    result.reserve(value.size() + 1);
    for (const QChar c : value) {
        if (!IsBidiControl(c))
            result += c;
    }
    return result;
}

QString DisplayText(const text::Text& value)
{
    std::size_t end = 0;
    for (int shown = 0; end < value.size() && shown < kShownCharacters; ++shown)
        end += text::CharLength(value, end);
    end = std::min(end, value.size());
    const std::u16string prefix = text::GbkToUtf16(std::string_view(value).substr(0, end));
    QString result = WithoutBidiControls(QStringView(prefix.data(), static_cast<qsizetype>(prefix.size())));
    if (end < value.size())
        result += QChar(0x2026); // an ellipsis where the text was cut
    return result;
}

} // namespace app
