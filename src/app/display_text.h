#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>

#include "text/text.h"

namespace app {

// Characters of a text that are converted for a cell or a label; what is shown of them is then
// bounded by its layout cost (layout_budget.h), so painting never grows with what a service sends.
inline constexpr int kShownCharacters = 1000;

// Characters of a text that are converted for its tooltip.
inline constexpr int kMaxTipChars = 4000;

// The first `maxChars` characters of `value` as a QString; converts only that much of a long
// text. `cut` tells whether anything was left out.
QString TextPrefix(const text::Text& value, int maxChars, bool* cut = nullptr);

// The tooltip of a text shown in `area` as `shown` (its DisplayText): empty when `shown` is the
// whole text and fits there. Otherwise the text from `whole` as far as a tooltip's layout budget
// goes, as plain text (markup in it is shown, not obeyed), without bidirectional controls, and an
// ellipsis where it was cut; `longer` says the text went on beyond `whole`.
QString CutOffTip(const QString& shown, const QString& whole, bool longer, const QFontMetrics& metrics,
                  const QRect& area, bool wrapped);

// What a cell or a label shows of `value`: its first kShownCharacters characters without the
// bidirectional control characters (so no override or embedding in a name can reorder what is
// shown), as far as a cell's layout budget goes, and an ellipsis where it was cut.
QString DisplayText(const text::Text& value);

// `value` without the bidirectional marks, embeddings, overrides and isolates.
QString WithoutBidiControls(QStringView value);
bool IsBidiControl(QChar c);

} // namespace app
