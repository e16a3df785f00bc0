#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/control_names.h"
#include "app/display_text.h"
#include "app/layout_budget.h"
#include "app/main_window.h"
#include "app/report_list.h"
#include "app/window_controls.h"
#include "search/controls.h"
#include "support/qt_app/shown_window.h"
#include "text/codepage.h"

namespace {

using search::ControlId;

search::Text Gbk(const char* utf8)
{
    return text::Utf8ToGbk(utf8);
}

// U+202E RIGHT-TO-LEFT OVERRIDE, then U+202C POP DIRECTIONAL FORMATTING, in GB18030 bytes.
const search::Text kOverride = text::Utf16ToGbk(u"\u202E");
const search::Text kPop = text::Utf16ToGbk(u"\u202C");

TEST(DisplayText, BoundsTheTextByItsLayoutCostAndDropsDirectionControls)
{
    const std::string ascii(app::kCellBudget, 'a');
    const search::Text emoji = Gbk("😀"); // four bytes in GB18030, two UTF-16 units; a colour glyph
    const int colourCost = 1 + app::kColourClusterCost;
    struct Case
    {
        const char* name;
        search::Text value;
        QString shown;
    };
    const Case cases[] = {
        {"short text", Gbk("名称"), QStringLiteral("名称")},
        {"exactly the budget", ascii, QString::fromStdString(ascii)},
        {"one past the budget", ascii + "b", QString::fromStdString(ascii) + QChar(0x2026)},
        {"colour glyph that still fits", std::string(app::kCellBudget - colourCost, 'a') + emoji,
         QString(app::kCellBudget - colourCost, QChar('a')) + QString::fromUtf8("😀")},
        {"colour glyph one unit too dear", std::string(app::kCellBudget - colourCost + 1, 'a') + emoji,
         QString(app::kCellBudget - colourCost + 1, QChar('a')) + QChar(0x2026)},
        {"two-byte characters",
         [] {
             search::Text value;
             for (int i = 0; i <= app::kCellBudget; ++i)
                 value += Gbk("中");
             return value;
         }(),
         QString(app::kCellBudget, QChar(0x4E2D)) + QChar(0x2026)},
        {"override and pop", kOverride + "gnp.exe" + kPop, QStringLiteral("gnp.exe")},
        {"isolates and marks", text::Utf16ToGbk(u"\u2067a\u2069\u200Fb\u200E\u061C\u2066c"), QStringLiteral("abc")},
        {"marks piled on a letter",
         text::Utf16ToGbk(u"e\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301x"),
         QStringLiteral("e") + QString(app::kMaxClusterCodePoints - 1, QChar(0x0301)) + QStringLiteral("x") +
             QChar(0x2026)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::DisplayText(c.value), c.shown);
    }
}

class LongTextWindow : public apptest::ShownWindowTest
{
protected:
    app::WindowControls& Controls() { return window->ControlsImpl(); }
    const app::ReportListModel& Hits() const { return *window->List(ControlId::超级列表框1)->Model(); }
    QString Shown(int row, int column) const
    {
        return Hits().data(Hits().index(row, column), Qt::DisplayRole).toString();
    }
    // The results list as it paints now.
    QImage PaintedHits() const { return window->List(ControlId::超级列表框1)->viewport()->grab().toImage(); }
};

TEST_F(LongTextWindow, ACellOrLabelOfMegabytesPaintsABoundedPrefixAndKeepsTheWholeText)
{
    // A name of 10 MB of Chinese text: 5 million characters.
    search::Text title;
    title.reserve(10u << 20);
    while (title.size() < (10u << 20))
        title += Gbk("长");
    Controls().AppendRows(ControlId::超级列表框1, {{Gbk("电影"), title, "http://h/x"}});

    const QString shown = Shown(0, 1);
    EXPECT_EQ(shown.size(), app::kCellBudget + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(Controls().GetCell(ControlId::超级列表框1, 0, 1), title) << "the whole text stays for copying";
    EXPECT_EQ(Controls().GetCellStart(ControlId::超级列表框1, 0, 1, 6), title.substr(0, 6));
    EXPECT_EQ(Controls().GetCellStart(ControlId::超级列表框1, 0, 2, 100), "http://h/x");
    EXPECT_EQ(Controls().GetCellStart(ControlId::超级列表框1, 1, 1, 6), "") << "no such row";
    EXPECT_EQ(Hits().Cell(0, 1).size(), static_cast<qsizetype>(title.size() / 2));
    // Elided once and kept, the cell paints as the list's own elision paints a shorter text.
    const QImage painted = PaintedHits();
    EXPECT_EQ(PaintedHits(), painted) << "painted again from what was kept";
    search::Text shorter;
    for (int i = 0; i < 150; ++i)
        shorter += Gbk("长");
    Controls().DeleteAllRows(ControlId::超级列表框1);
    Controls().AppendRows(ControlId::超级列表框1, {{Gbk("电影"), shorter, "http://h/x"}});
    EXPECT_EQ(PaintedHits(), painted);
    Controls().DeleteAllRows(ControlId::超级列表框1);
    Controls().AppendRows(ControlId::超级列表框1, {{Gbk("电影"), title, "http://h/x"}});

    Controls().WriteCaption(ControlId::透明1, title);
    QLabel* name = window->Label(ControlId::透明1);
    EXPECT_EQ(name->text().size(), app::kCellBudget + 1);
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("长长长")));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUVARIN_SCREENSHOT_DIR)));
    EXPECT_TRUE(window->grab().save(QStringLiteral(QUVARIN_SCREENSHOT_DIR "/long_title.png")));

    Controls().CopyToClipboard(Controls().GetCell(ControlId::超级列表框1, 0, 1));
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), static_cast<qsizetype>(title.size() / 2));
}

TEST_F(LongTextWindow, AnOverrideInANameCannotReorderWhatIsShown)
{
    Controls().AppendRows(ControlId::超级列表框1, {{Gbk("电影"), kOverride + "gnp.exe", "http://h/x"}});
    const QImage withOverride = PaintedHits();
    Controls().DeleteAllRows(ControlId::超级列表框1);
    Controls().AppendRows(ControlId::超级列表框1, {{Gbk("电影"), "gnp.exe", "http://h/x"}});
    const QImage plain = PaintedHits();
    EXPECT_EQ(withOverride, plain) << "the name paints as its characters stand";
    EXPECT_EQ(Controls().GetCell(ControlId::超级列表框1, 0, 1), "gnp.exe");

    Controls().WriteCaption(ControlId::透明1, kOverride + "gnp.exe");
    EXPECT_EQ(window->Label(ControlId::透明1)->text(), QStringLiteral("gnp.exe"));
}

TEST_F(LongTextWindow, ALinkIsCopiedWithoutItsDirectionControls)
{
    Controls().CopyToClipboard("https://pan.test/s/" + kOverride + "cba" + kPop + text::Utf16ToGbk(u"\u2066x\u2069"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://pan.test/s/cbax"));
}

// Texts a service can send whose layout costs far more than their length says, and random mixes
// of every kind of cluster.
std::vector<std::pair<std::string, QString>> HostileTexts()
{
    const auto repeated = [](const QString& unit, int count) {
        QString result;
        for (int i = 0; i < count; ++i)
            result += unit;
        return result;
    };
    std::vector<std::pair<std::string, QString>> texts = {
        {"1,000 flags", repeated(QString::fromUtf8("🇨🇳"), 1000)},
        {"lone regional indicators", repeated(QString::fromUtf8("🇦a"), 1000)},
        {"skin tones", repeated(QString::fromUtf8("👍🏽"), 1000)},
        {"ZWJ families", repeated(QString::fromUtf8("👨‍👩‍👧‍👦"), 500)},
        {"keycaps", repeated(QString::fromUtf8("1️⃣"), 1000)},
        {"tag flags", repeated(QString::fromUtf8("🏴󠁧󠁢󠁥󠁮󠁧󠁿"), 300)},
        {"a letter with 100,000 marks", QStringLiteral("a") + QString(100000, QChar(0x0301))},
        {"marks on every letter", repeated(QStringLiteral("a") + QString(40, QChar(0x0489)), 200)},
        {"4,000 Chinese characters", QString(4000, QChar(0x957F))},
        {"rare characters beyond the basic plane", repeated(QString::fromUtf8("𠀀"), 3000)},
        {"markup", repeated(QStringLiteral("<b>&lt;x&gt;</b>"), 400)},
    };
    // Clusters of every kind in random order: plain, Chinese, colour, combining, joiners, controls.
    const QString pieces[] = {QStringLiteral("a"),           QString::fromUtf8("长"), QString::fromUtf8("🇨🇳"),
                              QString::fromUtf8("👍🏽"), QString(QChar(0x0301)),  QString(QChar(0x200D)),
                              QString(QChar(0xFE0F)),        QString(QChar(0x20E3)),  QString::fromUtf8("😀"),
                              QString(QChar(0x200B)),        QString::fromUtf8("❤"),  QString::fromUtf8("󠁧"),
                              QString::fromUtf8("🇦")};
    std::mt19937 random(24);
    for (int round = 0; round < 20; ++round) {
        QString mixed;
        const int length = 500 + static_cast<int>(random() % 3000);
        for (int i = 0; i < length; ++i)
            mixed += pieces[random() % std::size(pieces)];
        texts.emplace_back("random mix " + std::to_string(round), mixed);
    }
    return texts;
}

TEST_F(LongTextWindow, WhatACellLabelOrTooltipLaysOutStaysWithinItsBudget)
{
    // One unit for the ellipsis, and a word joiner or two that keep a tooltip plain.
    const auto expectCell = [](const QString& laidOut) { EXPECT_LE(app::LayoutCost(laidOut), app::kCellBudget + 1); };
    const auto expectTip = [](const QString& laidOut) { EXPECT_LE(app::LayoutCost(laidOut), app::kTipBudget + 3); };
    for (const auto& [name, text] : HostileTexts()) {
        SCOPED_TRACE(name);
        const search::Text value = app::ToText(text);
        Controls().DeleteAllRows(ControlId::超级列表框1);
        Controls().AppendRows(ControlId::超级列表框1, {{value, value, value}});
        app::ReportListView* hits = window->List(ControlId::超级列表框1);
        for (int column = 0; column < 3; ++column) {
            const QModelIndex cell = Hits().index(0, column);
            expectCell(Hits().data(cell, Qt::DisplayRole).toString());
            EXPECT_LE(app::LayoutCost(Hits().data(cell, Qt::AccessibleTextRole).toString()), 2 * app::kCellBudget + 3);
            const QString tip = hits->ToolTipAt(hits->visualRect(cell).center());
            EXPECT_FALSE(tip.isEmpty()) << "cut off, so the tooltip shows more of it";
            expectTip(tip);
            EXPECT_FALSE(Qt::mightBeRichText(tip));
        }
        for (ControlId list : {ControlId::超级列表框2, ControlId::超级列表框3}) {
            Controls().DeleteAllRows(list);
            Controls().AppendRows(list, {{value, value}});
            const app::ReportListModel& model = *window->List(list)->Model();
            expectCell(model.data(model.index(0, 0), Qt::DisplayRole).toString());
        }
        for (ControlId label : {ControlId::透明1, ControlId::透明2, ControlId::透明标签2, ControlId::透明标签3}) {
            Controls().WriteCaption(label, value);
            expectCell(window->Label(label)->text());
            expectTip(window->Label(label)->toolTip());
        }
        EXPECT_EQ(Controls().GetCell(ControlId::超级列表框1, 0, 1), value) << "the whole text stays for copying";
    }
}

} // namespace
