#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>

#include "text/text.h"

namespace app {

// A tooltip holds at most this many characters of a text, then an ellipsis.
inline constexpr int kMaxTipChars = 4000;

// The first `maxChars` characters of `value` as a QString; converts only that much of a long
// text. `cut` tells whether anything was left out.
QString TextPrefix(const text::Text& value, int maxChars, bool* cut = nullptr);

// The tooltip for a text shown in `area`: its whole text (up to kMaxTipChars, plain, wrapped)
// when it does not fit there, empty when it does. `longer` says the text went on beyond `text`.
QString CutOffTip(const QString& text, bool longer, const QFontMetrics& metrics, const QRect& area, bool wrapped);

} // namespace app
