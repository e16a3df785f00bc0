#include "app/display_text.h"

#include <algorithm>
#include <string_view>

#include "app/layout_budget.h"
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
    const QString converted = WithoutBidiControls(TextPrefix(value, kShownCharacters, &cut));
    BoundedText shown = WithinBudget(converted, kCellBudget);
    if (cut || shown.cut)
        shown.text += QChar(0x2026); // an ellipsis where the text was cut
    return shown.text;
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

QString CutOffTip(const QString& shown, const QString& whole, bool longer, const QFontMetrics& metrics,
                  const QRect& area, bool wrapped)
{
    const QString text = WithoutBidiControls(whole);
    bool fits = !longer && shown == text;
    // Only the shown text is measured: it is bounded by the cell budget, the whole text is not.
    if (fits && wrapped) {
        const QRect needed = metrics.boundingRect(area, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, shown);
        fits = needed.height() <= area.height() && needed.width() <= area.width();
    } else if (fits) {
        fits = !shown.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(shown) <= area.width();
    }
    if (fits)
        return {};
    BoundedText tip = WithinBudget(text, kTipBudget, kTipColourClusterCost);
    if (longer || tip.cut)
        tip.text += QChar(0x2026);
    return PlainTipText(std::move(tip.text));
}

} // namespace app
