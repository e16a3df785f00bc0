#include "app/cut_off_text.h"

#include <algorithm>

#include "text/codepage.h"

namespace app {

QString TextPrefix(const text::Text& value, int maxChars, bool* cut)
{
    // A GB18030 character has at most four bytes, so this many bytes hold maxChars whole ones;
    // a character broken by the byte cut lies after them.
    const std::size_t bytes = std::min(value.size(), static_cast<std::size_t>(std::max(maxChars, 0)) * 4);
    QString shown = QString::fromStdU16String(text::GbkToUtf16(std::string_view(value).substr(0, bytes)));
    const bool longer = bytes < value.size() || shown.size() > maxChars;
    if (shown.size() > maxChars)
        shown.truncate(maxChars);
    if (cut != nullptr)
        *cut = longer;
    return shown;
}

QString CutOffTip(const QString& text, bool longer, const QFontMetrics& metrics, const QRect& area, bool wrapped)
{
    const QString shown = text.left(kMaxTipChars);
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
