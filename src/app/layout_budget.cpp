#include "app/layout_budget.h"

#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <limits>

namespace app {

namespace {

bool IsColourCodePoint(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2190 && c <= 0x2BFF) || c == 0x200D || c == 0xFE0F ||
           c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F) || c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 ||
           c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

// Walks the clusters of `text`; `take` gets each cluster's kept code units and its cost and
// returns false to stop. Returns whether the walk reached the end.
template <typename Take>
bool EachCluster(QStringView text, int maxCodePoints, int colourCost, Take take)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.data(), static_cast<int>(text.size()));
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = clusters.toNextBoundary();
        if (end <= start)
            end = text.size();
        int codePoints = 0;
        bool colour = false;
        qsizetype kept = start;
        while (kept < end && codePoints < maxCodePoints) {
            char32_t c = text.at(kept).unicode();
            qsizetype width = 1;
            if (QChar::isHighSurrogate(c) && kept + 1 < end && text.at(kept + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(kept), text.at(kept + 1));
                width = 2;
            }
            colour = colour || IsColourCodePoint(c);
            kept += width;
            ++codePoints;
        }
        if (!take(text.mid(start, kept - start), codePoints + (colour ? colourCost : 0), kept < end, colour))
            return false;
        start = end;
    }
    return true;
}

} // namespace

BoundedText WithinBudget(QStringView text, int budget, int colourClusterCost)
{
    BoundedText result;
    int spent = 0;
    const bool whole = EachCluster(text, kMaxClusterCodePoints, colourClusterCost,
                                   [&](QStringView cluster, int cost, bool trimmed, bool) {
                                       if (spent + cost > budget)
                                           return false;
                                       spent += cost;
                                       result.text += cluster;
                                       result.cut = result.cut || trimmed;
                                       return true;
                                   });
    result.cut = result.cut || !whole;
    return result;
}

int LayoutCost(QStringView text)
{
    int cost = 0;
    EachCluster(text, std::numeric_limits<int>::max(), kColourClusterCost,
                [&](QStringView, int clusterCost, bool, bool) {
                    cost += clusterCost;
                    return true;
                });
    return cost;
}

int ColourClusters(QStringView text)
{
    int count = 0;
    EachCluster(text, std::numeric_limits<int>::max(), 0, [&](QStringView, int, bool, bool colour) {
        count += colour ? 1 : 0;
        return true;
    });
    return count;
}

BoundedText WithColourClustersAtMost(QStringView text, int allowed)
{
    BoundedText result;
    qsizetype end = 0;
    int seen = 0;
    const bool whole =
        EachCluster(text, std::numeric_limits<int>::max(), 0, [&](QStringView cluster, int, bool, bool colour) {
            if (colour && ++seen > allowed)
                return false;
            end += cluster.size();
            return true;
        });
    result.text = text.left(end).toString();
    result.cut = !whole;
    return result;
}

QString PlainTipText(QString text)
{
    // Each round spoils one thing Qt reads as markup on the first line; a text has fewer than its length.
    for (qsizetype round = 0; round <= text.size() && Qt::mightBeRichText(text); ++round) {
        const qsizetype line = text.indexOf(u'\n');
        const QStringView first = QStringView(text).left(line < 0 ? text.size() : line);
        qsizetype at = first.indexOf(u'<');
        const qsizetype entity = first.indexOf(QLatin1String("&lt;"));
        if (entity >= 0 && (at < 0 || entity < at))
            at = entity;
        if (at < 0)
            break;
        text.insert(at + 1, QChar(0x2060));
    }
    return text;
}

} // namespace app
