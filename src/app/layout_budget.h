#pragma once

#include <QString>
#include <QStringView>

namespace app {

// What laying a text out costs the UI thread, in units of one plain character. A grapheme cluster
// costs one unit per code point it keeps; one drawn from a colour emoji font (flags, skin tones,
// ZWJ sequences, keycaps, most symbols beyond the basic planes) costs kColourClusterCost more.
// Qt decodes such a glyph's bitmap on every layout and paint, some 400 times a plain character's
// time: a cell or label lays out at most 15 of them (a label so written paints in about 4 ms),
// and a list's paint shares out fewer still.
inline constexpr int kColourClusterCost = 25;
// A cluster keeps at most this many code points (a letter with a few marks, a family emoji);
// the marks piled up after them are dropped.
inline constexpr int kMaxClusterCodePoints = 12;

// The budget of one cell or label, and of a tooltip, whose window lays its text out several times
// over: there a colour cluster costs kTipColourClusterCost more.
inline constexpr int kCellBudget = 400;
inline constexpr int kTipBudget = 2000;
inline constexpr int kTipColourClusterCost = 1000;
// Colour clusters one paint of a list draws, shared by its visible cells from the top: each costs
// the paint about 0.8 ms, so a list full of them would take a second.
inline constexpr int kColourClustersPerPaint = 8;

struct BoundedText
{
    QString text;
    bool cut = false; // something was left out
};

// The longest prefix of whole grapheme clusters of `text` that costs at most `budget`, each
// cluster cut to kMaxClusterCodePoints code points.
BoundedText WithinBudget(QStringView text, int budget, int colourClusterCost = kColourClusterCost);

// The colour clusters of `text`.
int ColourClusters(QStringView text);

// `text` up to its (allowed + 1)-th colour cluster.
BoundedText WithColourClustersAtMost(QStringView text, int allowed);

// The cost of laying `text` out as it stands.
int LayoutCost(QStringView text);

// `text` as a tooltip shows it as plain text: Qt would read a text that starts like markup
// ("<b>", "&lt;") as rich text; a word joiner after its first "<" or "&" keeps it plain.
QString PlainTipText(QString text);

} // namespace app
