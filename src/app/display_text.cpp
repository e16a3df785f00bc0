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
    bool cut = false;
    QString result = WithoutBidiControls(TextPrefix(value, kShownCharacters, &cut));
    if (cut)
        result += QChar(0x2026); // an ellipsis where the text was cut
    return result;
}

QString TextPrefix(const text::Text& value, int maxChars, bool* cut)
{
    // Only the prefix is converted: a long text costs no more than a short one.
    std::size_t end = 0;
    for (int shown = 0; end < value.size() && shown < maxChars; ++shown)
        end += text::CharLength(value, end);
    end = std::min(end, value.size());
    if (cut != nullptr)
        *cut = end < value.size();
    return QString::fromStdU16String(text::GbkToUtf16(std::string_view(value).substr(0, end)));
}

QString CutOffTip(const QString& text, bool longer, const QFontMetrics& metrics, const QRect& area, bool wrapped)
{
    const QString shown = WithoutBidiControls(QStringView(text).left(kMaxTipChars));
    longer = longer || text.size() > kMaxTipChars;
    bool fits = !longer;
    if (fits && wrapped) {
        const QRect needed = metrics.boundingRect(area, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, shown);
        fits = needed.height() <= area.height() && needed.width() <= area.width();
    } else if (fits) {
        fits = !shown.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(shown) <= area.width();
    }
    if (fits)
        return {};
    // Rich text so that Qt wraps it; escaped so that nothing in it is read as markup.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + shown.toHtmlEscaped() +
           (longer ? QStringLiteral("\u2026") : QString()) + QStringLiteral("</p>");
}

} // namespace app
