#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/display_text.h"
#include "app/main_window.h"
#include "app/report_list.h"
#include "app/window_controls.h"
#include "search/controls.h"
#include "support/qt_app/qt_application.h"
#include "text/codepage.h"

namespace {

using app::MainWindow;
using search::ControlId;

search::Text Gbk(const char* utf8)
{
    return text::Utf8ToGbk(utf8);
}

// U+202E RIGHT-TO-LEFT OVERRIDE, then U+202C POP DIRECTIONAL FORMATTING, in GB18030 bytes.
const search::Text kOverride = text::Utf16ToGbk(u"\u202E");
const search::Text kPop = text::Utf16ToGbk(u"\u202C");

TEST(DisplayText, BoundsTheTextAtACharacterAndDropsDirectionControls)
{
    const std::string ascii(app::kShownCharacters, 'a');
    const search::Text emoji = Gbk("😀"); // four bytes in GB18030, two UTF-16 units
    struct Case
    {
        const char* name;
        search::Text value;
        QString shown;
    };
    const Case cases[] = {
        {"short text", Gbk("名称"), QStringLiteral("名称")},
        {"exactly the bound", ascii, QString::fromStdString(ascii)},
        {"one past the bound", ascii + "b", QString::fromStdString(ascii) + QChar(0x2026)},
        {"four-byte character at the bound", std::string(app::kShownCharacters - 1, 'a') + emoji + emoji,
         QString(app::kShownCharacters - 1, QChar('a')) + QString::fromUtf8("😀") + QChar(0x2026)},
        {"two-byte characters",
         [] {
             search::Text value;
             for (int i = 0; i <= app::kShownCharacters; ++i)
                 value += Gbk("中");
             return value;
         }(),
         QString(app::kShownCharacters, QChar(0x4E2D)) + QChar(0x2026)},
        {"override and pop", kOverride + "gnp.exe" + kPop, QStringLiteral("gnp.exe")},
        {"isolates and marks", text::Utf16ToGbk(u"\u2067a\u2069\u200Fb\u200E\u061C\u2066c"), QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::DisplayText(c.value), c.shown);
    }
}

class LongTextWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::EnsureApplication();
        window = std::make_unique<MainWindow>(QUrl());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    app::WindowControls& Controls() { return window->ControlsImpl(); }
    const app::ReportListModel& Hits() const { return *window->List(ControlId::超级列表框1)->Model(); }
    QString Shown(int row, int column) const
    {
        return Hits().data(Hits().index(row, column), Qt::DisplayRole).toString();
    }
    // The results list as it paints now.
    QImage PaintedHits() const { return window->List(ControlId::超级列表框1)->viewport()->grab().toImage(); }

    std::unique_ptr<MainWindow> window;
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
    EXPECT_EQ(shown.size(), app::kShownCharacters + 1);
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
    EXPECT_EQ(name->text().size(), app::kShownCharacters + 1);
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

} // namespace
