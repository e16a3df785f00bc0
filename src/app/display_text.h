#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>

#include "text/text.h"

namespace app {

// Characters of a text that a cell or a label lays out; a longer text is cut there and shown
// with an ellipsis, so painting never grows with what a service sends.
inline constexpr int kShownCharacters = 2000;

// A tooltip holds at most this many characters of a text, then an ellipsis.
inline constexpr int kMaxTipChars = 4000;

// The first `maxChars` characters of `value` as a QString; converts only that much of a long
// text. `cut` tells whether anything was left out.
QString TextPrefix(const text::Text& value, int maxChars, bool* cut = nullptr);

// The tooltip for a text shown in `area`: its whole text (up to kMaxTipChars, plain, wrapped,
// without bidirectional controls) when it does not fit there, empty when it does. `longer` says
// the text went on beyond `text`.
QString CutOffTip(const QString& text, bool longer, const QFontMetrics& metrics, const QRect& area, bool wrapped);

// What a cell or a label shows of `value`: at most kShownCharacters characters, without the
// bidirectional control characters, so no override or embedding in a name can reorder what is
// shown. Only the shown prefix is converted.
QString DisplayText(const text::Text& value);

// `value` without the bidirectional marks, embeddings, overrides and isolates.
QString WithoutBidiControls(QStringView value);
bool IsBidiControl(QChar c);

} // namespace app
