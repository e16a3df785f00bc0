#pragma once

#include <QString>

#include "text/text.h"

namespace app {

// Characters of a text that a cell or a label lays out; a longer text is cut there and shown
// with an ellipsis, so painting never grows with what a service sends.
inline constexpr int kShownCharacters = 2000;

// What a cell or a label shows of `value`: at most kShownCharacters characters, without the
// bidirectional control characters, so no override or embedding in a name can reorder what is
// shown. Only the shown prefix is converted.
QString DisplayText(const text::Text& value);

// `value` without the bidirectional marks, embeddings, overrides and isolates.
QString WithoutBidiControls(QStringView value);
bool IsBidiControl(QChar c);

} // namespace app
