#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/accessible_texts.h"
#include "app/control_names.h"
#include "app/display_text.h"
#include "app/entry_history.h"
#include "app/feedback_note.h"
#include "app/layout_budget.h"
#include "app/list_menus.h"
#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/report_list.h"
#include "app/skin_wiring.h"
#include "app/window_controls.h"
#include "app/window_geometry.h"
#include "search/control_table.h"
#include "search/controls.h"
#include "support/qt_app/qt_application.h"
#include "support/qt_app/recording_handlers.h"
#include "support/qt_app/url_recorder.h"
#include "support/texts/texts.h"

namespace {

using app::MainWindow;
using app::ReportListView;
using search::ControlId;
using support::Gbk;
using Events = std::vector<std::string>;

void ExpectControlsInPlace(MainWindow& window)
{
    struct Case
    {
        ControlId id;
        QRect geometry;
        bool inGroupBox;
        bool visible;
        bool tabStop;
    };
    const Case cases[] = {
        {ControlId::图片框2, {659, 513, 117, 43}, false, false, false},
        {ControlId::透明标签4, {456, 32, 144, 24}, false, true, false},
        {ControlId::透明标签3, {456, 8, 144, 24}, false, true, false},
        {ControlId::超级列表框3, {640, 64, 152, 448}, false, true, true},
        {ControlId::透明标签2, {648, 19, 144, 24}, false, true, false},
        {ControlId::透明标签1, {128, 512, 360, 40}, false, true, false},
        {ControlId::超级列表框2, {15, 387, 616, 120}, false, true, true},
        {ControlId::透明2, {32, 312, 176, 32}, true, true, false},
        {ControlId::图片框1, {26, 56, 184, 248}, true, true, false},
        {ControlId::透明1, {24, 16, 200, 40}, true, true, false},
        {ControlId::按钮1, {304, 7, 96, 41}, false, true, true},
        {ControlId::编辑框1, {17, 12, 280, 32}, false, true, true},
        {ControlId::跳转地址, {264, 360, 368, 20}, false, false, true},
        {ControlId::分组框1, {16, 56, 240, 328}, false, true, false},
        {ControlId::超级列表框1, {264, 64, 368, 320}, false, true, true},
    };
    for (const Case& c : cases) {
        QWidget* control = window.Control(c.id);
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_EQ(control->geometry(), c.geometry);
        EXPECT_EQ(control->parentWidget(), c.inGroupBox ? static_cast<QWidget*>(window.GroupBox()) : &window);
        EXPECT_EQ(control->isVisible(), c.visible);
        EXPECT_TRUE(control->isEnabled());
        EXPECT_EQ(control->focusPolicy() == Qt::StrongFocus, c.tabStop);
        EXPECT_TRUE(window.rect().contains(control->mapTo(&window, control->rect().bottomRight())));
    }
}

void ExpectWindowDataFonts(MainWindow& window)
{
    struct Case
    {
        ControlId id;
        int pixelHeight;
        bool bold;
    };
    const int defaultHeight = window.font().pixelSize();
    const Case cases[] = {
        {ControlId::透明标签2, 14, true},
        {ControlId::透明标签3, 14, true},
        {ControlId::透明标签4, 14, true},
        {ControlId::超级列表框2, 14, true},
        {ControlId::透明标签1, 21, true},
        {ControlId::透明1, 16, true},
        {ControlId::透明2, 16, true},
        {ControlId::按钮1, 16, true},
        {ControlId::超级列表框1, defaultHeight, false},
        {ControlId::超级列表框3, defaultHeight, false},
        {ControlId::编辑框1, defaultHeight, false},
        {ControlId::跳转地址, defaultHeight, false},
        {ControlId::分组框1, defaultHeight, false},
    };
    const QString face = MainWindow::ChineseFace();
    EXPECT_FALSE(face.isEmpty()) << "no Chinese face installed";
    for (const Case& c : cases) {
        QWidget* control = window.Control(c.id);
        SCOPED_TRACE(control->objectName().toStdString());
        const QFont font = control->font();
        EXPECT_EQ(font.pixelSize(), c.pixelHeight);
        EXPECT_EQ(font.bold(), c.bold);
        EXPECT_FALSE(font.italic() || font.underline() || font.strikeOut());
        EXPECT_EQ(font.family(), face);
        EXPECT_EQ(QFontInfo(font).family(), face);
    }
}

void ExpectLabelLooks(MainWindow& window)
{
    struct Case
    {
        ControlId id;
        QColor colour;
        Qt::Alignment alignment;
        bool wraps;
    };
    const Case cases[] = {
        {ControlId::透明标签1, QColor(0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, false},
        {ControlId::透明标签2, QColor(0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, false},
        {ControlId::透明标签3, QColor(0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, false},
        {ControlId::透明标签4, QColor(0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, false},
        {ControlId::透明1, QColor(255, 0, 0), Qt::AlignHCenter | Qt::AlignTop, true},
        {ControlId::透明2, QColor(255, 0, 0), Qt::AlignHCenter | Qt::AlignTop, true},
    };
    for (const Case& c : cases) {
        QLabel* label = window.Label(c.id);
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour);
        EXPECT_EQ(label->alignment(), c.alignment);
        EXPECT_EQ(label->wordWrap(), c.wraps);
        EXPECT_FALSE(label->autoFillBackground());
        EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
    }
}

class MainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::EnsureApplication();
        window = std::make_unique<MainWindow>(QUrl(QStringLiteral("http://127.0.0.1:9/invite")));
        window->Bind(handlers);
    }

    void Show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void FillList(ControlId id, const std::vector<std::vector<const char*>>& rows)
    {
        std::vector<search::Row> converted;
        for (const auto& row : rows) {
            search::Row cells;
            for (const char* cell : row)
                cells.push_back(Gbk(cell));
            converted.push_back(cells);
        }
        window->Controls().AppendRows(id, converted);
    }

    void ClickRow(ControlId id, int row, int column = 0)
    {
        ReportListView* view = window->List(id);
        const QRect cell = view->visualRect(view->model()->index(row, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // What a screen reader says of a cell of a list; empty when the list offers no such cell.
    QString SpokenCell(ControlId id, int row, int column) const
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->List(id));
        QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
        QAccessibleInterface* cell = table != nullptr ? table->cellAt(row, column) : nullptr;
        return cell != nullptr ? cell->text(QAccessible::Name) : QString();
    }

    apptest::RecordingHandlers handlers;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, StartsWithTheTitleAFixedFrameAndTheOuterSize)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quvarin采集器————1.0版"));
    EXPECT_EQ(window->windowTitle().count(QChar(0x2014)), 4);
    // The program's own icon, the one the desktop entry names, not a blank default.
    EXPECT_EQ(window->windowIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(":/app/icon.png")).convertToFormat(QImage::Format_ARGB32));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->pos(), app::PlacedTopLeft(QGuiApplication::primaryScreen()->availableGeometry()));
    Show();
    // The offscreen platform adds no frame, so the client area takes the whole outer size.
    EXPECT_EQ(window->frameGeometry().size(), QSize(805, 587));
    EXPECT_EQ(window->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_TRUE(window->autoFillBackground());
}

TEST_F(MainWindowTest, PlacesEveryControlWithItsParentAndVisibility)
{
    Show();
    ExpectControlsInPlace(*window);
}

TEST_F(MainWindowTest, TabMovesThroughTheTabStopsInTheirOrderSkippingTheHiddenOne)
{
    Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->List(ControlId::超级列表框3)->setFocus(Qt::TabFocusReason);
    const ControlId order[] = {ControlId::超级列表框2, ControlId::按钮1, ControlId::编辑框1, ControlId::超级列表框1,
                               ControlId::超级列表框3};
    for (ControlId next : order) {
        SCOPED_TRACE(window->Control(next)->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window->Control(next));
    }
}

TEST_F(MainWindowTest, UsesTheFontsOfTheWindowData)
{
    Show();
    ExpectWindowDataFonts(*window);
}

TEST_F(MainWindowTest, StartsWithTheCaptionsContentsAndEmptyLists)
{
    const auto caption = [&](ControlId id) { return window->Label(id)->text(); };
    EXPECT_EQ(window->Edit(ControlId::编辑框1)->text(), QStringLiteral("搜索内容,不支持同音字"));
    EXPECT_EQ(window->Edit(ControlId::编辑框1)->cursorPosition(), 0);
    EXPECT_FALSE(window->Edit(ControlId::编辑框1)->hasSelectedText());
    EXPECT_TRUE(window->Edit(ControlId::编辑框1)->placeholderText().isEmpty());
    EXPECT_TRUE(window->Edit(ControlId::跳转地址)->text().isEmpty());
    EXPECT_EQ(caption(ControlId::透明标签2), QStringLiteral("透明标签"));
    EXPECT_EQ(caption(ControlId::透明标签3), QStringLiteral("透明标签"));
    EXPECT_EQ(caption(ControlId::透明标签4), QStringLiteral("透明标签"));
    EXPECT_EQ(caption(ControlId::透明标签1), QStringLiteral("点击上方连接即可复制地址到剪切板"));
    EXPECT_TRUE(caption(ControlId::透明1).isEmpty());
    EXPECT_TRUE(caption(ControlId::透明2).isEmpty());
    EXPECT_EQ(window->Button()->text(), QStringLiteral("搜索"));
    EXPECT_FALSE(window->Button()->isDefault());
    EXPECT_FALSE(window->Button()->autoDefault());
    EXPECT_TRUE(window->GroupBox()->title().isEmpty());
    EXPECT_TRUE(window->Picture(ControlId::图片框1)->Picture().isNull());

    // Through the Controls interface the same start state reads back as GBK text.
    EXPECT_EQ(window->Controls().ReadContent(ControlId::编辑框1), Gbk("搜索内容,不支持同音字"));

    // The hidden invitation box reads its picture only once it is first shown, at its own size.
    app::PictureBox* invitation = window->Picture(ControlId::图片框2);
    Show();
    EXPECT_TRUE(invitation->Picture().isNull());
    EXPECT_FALSE(invitation->Decoding());
    window->Controls().SetVisible(ControlId::图片框2, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !invitation->Decoding(); }, 10000));
    EXPECT_EQ(invitation->Picture().size(), QSize(187, 64));
}

TEST_F(MainWindowTest, TheSkinKeepsEveryControlInPlaceWithItsFontAndColours)
{
    const search::Bytes bytes = app::SkinBlob();
    const std::string blob(bytes.begin(), bytes.end());
    ASSERT_GT(blob.size(), 4u);
    ASSERT_EQ(blob.substr(0, 4), ".SHE");
    qApp->setStyleSheet(QString::fromUtf8(blob.substr(4)));
    Show();
    ExpectControlsInPlace(*window);
    ExpectWindowDataFonts(*window);
    ExpectLabelLooks(*window);
    const QImage shot = window->grab().toImage();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUVARIN_SCREENSHOT_DIR)));
    EXPECT_TRUE(shot.save(QStringLiteral(QUVARIN_SCREENSHOT_DIR "/skinned.png")));
    qApp->setStyleSheet(QString());
}

TEST_F(MainWindowTest, ListsHaveTheirColumnsGridLinesAndSingleSelection)
{
    struct Case
    {
        ControlId id;
        QStringList titles;
        std::vector<int> widths;
        bool grid;
    };
    const Case cases[] = {
        {ControlId::超级列表框1,
         {QStringLiteral("类型"), QStringLiteral("名称"), QStringLiteral("跳转地址")},
         {80, 200, 80},
         true},
        {ControlId::超级列表框2, {QStringLiteral("连接"), QStringLiteral("密码")}, {430, 180}, true},
        {ControlId::超级列表框3, {QStringLiteral("全网热搜")}, {148}, false},
    };
    Show();
    for (const Case& c : cases) {
        ReportListView* view = window->List(c.id);
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_EQ(view->model()->rowCount(), 0);
        ASSERT_EQ(view->model()->columnCount(), c.titles.size());
        for (int i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), c.titles[i]);
            EXPECT_EQ(view->horizontalHeader()->sectionSize(i), c.widths[static_cast<std::size_t>(i)]);
        }
        EXPECT_TRUE(view->horizontalHeader()->isVisible());
        EXPECT_TRUE(view->horizontalHeader()->sectionsClickable());
        EXPECT_FALSE(view->horizontalHeader()->sectionsMovable());
        EXPECT_FALSE(view->verticalHeader()->isVisible());
        EXPECT_EQ(view->showGrid(), c.grid);
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectItems);
        EXPECT_FALSE(view->isSortingEnabled());
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(view->palette().color(QPalette::Base), QColor(255, 255, 255));
        EXPECT_EQ(view->palette().color(QPalette::Text), QColor(0, 0, 0));
        EXPECT_EQ(window->Controls().CurrentRow(c.id), -1);
    }
}

TEST_F(MainWindowTest, LabelsHaveTheirColoursAlignmentAndWrapping)
{
    Show();
    ExpectLabelLooks(*window);
}

TEST_F(MainWindowTest, PictureBoxesStretchTheirPictureInsideTheBorder)
{
    Show();
    app::PictureBox* invitation = window->Picture(ControlId::图片框2);
    app::PictureBox* preview = window->Picture(ControlId::图片框1);
    EXPECT_EQ(invitation->InnerRect(), QRect(0, 0, 117, 43));
    EXPECT_EQ(preview->InnerRect(), QRect(5, 5, 174, 238));

    // A 2 x 2 picture of four colours fills the whole inner area, each colour a quarter.
    QImage four(2, 2, QImage::Format_RGB32);
    four.setPixelColor(0, 0, Qt::red);
    four.setPixelColor(1, 0, Qt::green);
    four.setPixelColor(0, 1, Qt::blue);
    four.setPixelColor(1, 1, Qt::yellow);
    preview->SetPicture(QPixmap::fromImage(four));
    const QImage shown = preview->grab().toImage();
    const QRect inner = preview->InnerRect();
    EXPECT_EQ(shown.pixelColor(inner.left() + 2, inner.top() + 2), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(inner.right() - 2, inner.top() + 2), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(inner.left() + 2, inner.bottom() - 2), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(inner.right() - 2, inner.bottom() - 2), QColor(Qt::yellow));
    EXPECT_NE(shown.pixelColor(1, 1), QColor(Qt::red)) << "the border is drawn over nothing of the picture";

    window->Controls().SetPicture(ControlId::图片框1, search::Bytes{'n', 'o', 't'});
    EXPECT_TRUE(preview->Picture().isNull());
}

TEST_F(MainWindowTest, TheInvitationPictureCannotBePressedUntilShown)
{
    Show();
    app::PictureBox* invitation = window->Picture(ControlId::图片框2);
    const QPoint centre = invitation->geometry().center();
    EXPECT_FALSE(invitation->isVisible());
    EXPECT_NE(window->childAt(centre), invitation);

    window->Controls().SetVisible(ControlId::图片框2, true);
    EXPECT_TRUE(invitation->isVisible());
    EXPECT_EQ(window->childAt(centre), invitation);
    QSignalSpy pressed(invitation, &app::PictureBox::leftPressed);
    QTest::mouseClick(invitation, Qt::RightButton);
    EXPECT_EQ(pressed.count(), 0);
    QTest::mousePress(invitation, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(handlers.events.empty());
}

TEST(InvitationPicture, APressOpensTheInvitationAddressInTheBrowser)
{
    apptest::EnsureApplication();
    struct Case
    {
        const char* name;
        QString address;
        bool opened;
    };
    const Case cases[] = {
        {"web address", QStringLiteral("https://chat.example/invite?code=1"), true},
        {"plain http", QStringLiteral("http://127.0.0.1:9/invite"), true},
        {"local file", QStringLiteral("file:///etc/passwd"), false},
        {"https without a host", QStringLiteral("https:/etc/passwd"), false},
        {"http with an empty host", QStringLiteral("http:///etc/passwd"), false},
        {"other scheme", QStringLiteral("javascript:alert(1)"), false},
        {"no address", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::UrlRecorder browser({"http", "https", "file", "javascript"});
        MainWindow window{QUrl(c.address)};
        window.Controls().SetVisible(ControlId::图片框2, true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mousePress(window.Picture(ControlId::图片框2), Qt::LeftButton);
        ASSERT_EQ(browser.opened.size(), c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(browser.opened.front(), QUrl(c.address));
        }
        EXPECT_TRUE(window.isVisible()) << "nothing in the window changes";
    }
}

TEST_F(MainWindowTest, EveryClickEnterOrSpaceChoosesTheRowAndArrowsChooseWhenTheRowMoves)
{
    Show();
    struct Case
    {
        ControlId id;
        const char* event;
    };
    for (const Case& c : {Case{ControlId::超级列表框3, "OnHotKeywordChosen"},
                          Case{ControlId::超级列表框2, "OnLinkChosen"}, Case{ControlId::超级列表框1, "OnHitChosen"}}) {
        SCOPED_TRACE(c.event);
        handlers.events.clear();
        FillList(c.id, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
        ClickRow(c.id, 1);
        EXPECT_EQ(handlers.events, Events{c.event});
        EXPECT_EQ(window->Controls().CurrentRow(c.id), 1);
        ClickRow(c.id, 1);
        EXPECT_EQ(handlers.events.size(), 2u) << "the chosen row clicked again";
        QTest::keyClick(window->List(c.id), Qt::Key_Return);
        QTest::keyClick(window->List(c.id), Qt::Key_Space);
        EXPECT_EQ(handlers.events.size(), 4u) << "Enter and Space";
        EXPECT_EQ(window->Controls().CurrentRow(c.id), 1);
        QTest::keyClick(window->List(c.id), Qt::Key_Down);
        EXPECT_EQ(handlers.events.size(), 5u);
        EXPECT_EQ(window->Controls().CurrentRow(c.id), 2);
        QTest::keyClick(window->List(c.id), Qt::Key_Down);
        EXPECT_EQ(handlers.events.size(), 5u) << "no row below the last";
        for (const std::string& event : handlers.events)
            EXPECT_EQ(event, c.event);
        QTest::mouseClick(window->List(c.id)->viewport(), Qt::RightButton, {},
                          window->List(c.id)->visualRect(window->List(c.id)->model()->index(0, 0)).center());
        EXPECT_EQ(handlers.events.size(), 5u) << "the right button chooses nothing";
        EXPECT_EQ(window->Controls().CurrentRow(c.id), 2);
    }
}

TEST_F(MainWindowTest, NoRowIsCurrentBeforeAChoiceSoTheFirstClickAfterTheFocusChoosesIt)
{
    Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Case
    {
        ControlId id;
        Qt::FocusReason reason;
    };
    for (const Case& c :
         {Case{ControlId::超级列表框3, Qt::ActiveWindowFocusReason}, Case{ControlId::超级列表框2, Qt::TabFocusReason},
          Case{ControlId::超级列表框1, Qt::TabFocusReason}}) {
        ReportListView* view = window->List(c.id);
        SCOPED_TRACE(view->objectName().toStdString());
        FillList(c.id, {{"a", "1"}, {"b", "2"}});
        std::vector<int> seen;
        handlers.onEvent = [&](const std::string&) { seen.push_back(window->Controls().CurrentRow(c.id)); };
        view->setFocus(c.reason);
        ASSERT_TRUE(view->hasFocus());
        EXPECT_FALSE(view->currentIndex().isValid()) << "getting the focus makes no row current";
        EXPECT_TRUE(seen.empty());
        ClickRow(c.id, 0);
        EXPECT_EQ(seen, std::vector<int>{0}) << "the first click on the first row chooses it";

        // From the keyboard alone, the first Down reaches the first row.
        window->Controls().DeleteAllRows(c.id);
        FillList(c.id, {{"a", "1"}, {"b", "2"}});
        seen.clear();
        window->Edit(ControlId::编辑框1)->setFocus(Qt::TabFocusReason);
        view->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_EQ(seen, std::vector<int>{0});
        handlers.onEvent = nullptr;
    }
}

TEST_F(MainWindowTest, EveryClickOnALinkRowChoosesItAgain)
{
    Show();
    FillList(ControlId::超级列表框2, {{"https://pan.test/s/a", "p1"}, {"https://pan.test/s/b", "p2"}});
    for (int click = 0; click < 3; ++click)
        ClickRow(ControlId::超级列表框2, 1, click % 2);
    EXPECT_EQ(handlers.events, (Events{"OnLinkChosen", "OnLinkChosen", "OnLinkChosen"}));
}

TEST_F(MainWindowTest, AHandlerReadsTheRowJustChosenByMouseOrKey)
{
    Show();
    for (ControlId id : {ControlId::超级列表框1, ControlId::超级列表框2, ControlId::超级列表框3}) {
        FillList(id, {{"a", "1", "x"}, {"b", "2", "y"}, {"c", "3", "z"}});
    }
    std::vector<int> seen;
    ControlId watched = ControlId::超级列表框1;
    handlers.onEvent = [&](const std::string&) { seen.push_back(window->Controls().CurrentRow(watched)); };
    for (ControlId id : {ControlId::超级列表框1, ControlId::超级列表框2, ControlId::超级列表框3}) {
        watched = id;
        seen.clear();
        ClickRow(id, 2);
        ClickRow(id, 0);
        QTest::keyClick(window->List(id), Qt::Key_Down);
        EXPECT_EQ(seen, (std::vector<int>{2, 0, 1})) << "the selection must already hold the new row";
    }
}

TEST_F(MainWindowTest, ChoosingTheChosenHitAgainReloadsIt)
{
    Show();
    FillList(ControlId::超级列表框1, {{"t", "n0", "u0"}, {"t", "n1", "u1"}});
    ClickRow(ControlId::超级列表框1, 0);
    EXPECT_EQ(handlers.events, Events{"OnHitChosen"});
    ClickRow(ControlId::超级列表框1, 0);
    EXPECT_EQ(handlers.events, (Events{"OnHitChosen", "OnHitChosen"}));
    ClickRow(ControlId::超级列表框1, 0, 2);
    EXPECT_EQ(handlers.events.size(), 3u) << "another cell of the current row";
    ClickRow(ControlId::超级列表框1, 1);
    EXPECT_EQ(handlers.events.size(), 4u);
    EXPECT_EQ(window->Controls().CurrentRow(ControlId::超级列表框1), 1);
}

QStringList MenuItems(QMenu& menu, bool enabledOnly)
{
    QStringList items;
    for (QAction* action : menu.actions()) {
        if (!enabledOnly || action->isEnabled())
            items << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    return items;
}

QMenu* OpenMenuAt(MainWindow& window, ControlId id, int row)
{
    ReportListView* view = window.List(id);
    const QPoint at =
        row >= 0 ? view->visualRect(view->model()->index(row, 0)).center() : QPoint(10, view->viewport()->height() - 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = window.Menus().OpenMenu();
    if (menu != nullptr && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

QAction* MenuItem(QMenu& menu, const QString& label)
{
    for (QAction* action : menu.actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == label)
            return action;
    }
    return nullptr;
}

TEST_F(MainWindowTest, TheLinksAndResultsListsOfferTheirItemsWhereTheyHaveSomethingToActOn)
{
    Show();
    FillList(ControlId::超级列表框2, {{"https://pan.test/s/a", "p1"}, {"file:///etc/passwd", ""}});
    FillList(ControlId::超级列表框1, {{"t", "名一", "http://h/1"}, {"t", "", "javascript:alert(1)"}});
    const QStringList linkItems = {QStringLiteral("复制连接"), QStringLiteral("复制密码"),
                                   QStringLiteral("复制连接和密码"), QStringLiteral("复制全部连接和密码"),
                                   QStringLiteral("在浏览器中打开")};
    const QStringList hitItems = {QStringLiteral("复制名称"), QStringLiteral("复制跳转地址"),
                                  QStringLiteral("在浏览器中打开")};
    struct Case
    {
        const char* name;
        ControlId id;
        int row;
        QStringList offered;
    };
    const Case cases[] = {
        {"link with password", ControlId::超级列表框2, 0, linkItems},
        {"local file without password",
         ControlId::超级列表框2,
         1,
         {QStringLiteral("复制连接"), QStringLiteral("复制连接和密码"), QStringLiteral("复制全部连接和密码")}},
        {"below the links", ControlId::超级列表框2, -1, {QStringLiteral("复制全部连接和密码")}},
        {"hit", ControlId::超级列表框1, 0, hitItems},
        {"hit without name or web address", ControlId::超级列表框1, 1, {QStringLiteral("复制跳转地址")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu* menu = OpenMenuAt(*window, c.id, c.row);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(MenuItems(*menu, false), c.id == ControlId::超级列表框2 ? linkItems : hitItems);
        EXPECT_EQ(MenuItems(*menu, true), c.offered);
        menu->close();
    }
    EXPECT_TRUE(handlers.events.empty()) << "opening a menu chooses no row";
    EXPECT_EQ(window->Controls().CurrentRow(ControlId::超级列表框2), -1);
}

TEST_F(MainWindowTest, AMenuItemActsOnTheRowUnderThePointerAndAShortcutOnTheChosenRow)
{
    Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    using search::RowAction;
    using Action = apptest::RecordingHandlers::Action;
    FillList(ControlId::超级列表框2, {{"https://pan.test/s/a", "p1"}, {"https://pan.test/s/b", "p2"}});
    FillList(ControlId::超级列表框1, {{"t", "名一", "http://h/1"}});

    QMenu* menu = OpenMenuAt(*window, ControlId::超级列表框2, 1);
    ASSERT_NE(menu, nullptr);
    MenuItem(*menu, QStringLiteral("复制连接和密码"))->trigger();
    EXPECT_EQ(handlers.actions, (std::vector<Action>{{RowAction::CopyLinkWithPassword, 1}}));

    struct Case
    {
        const char* name;
        ControlId id;
        QKeyCombination keys;
        Action expected;
    };
    const Case cases[] = {
        {"copy link", ControlId::超级列表框2, Qt::CTRL | Qt::Key_C, {RowAction::CopyLink, 0}},
        {"copy password", ControlId::超级列表框2, Qt::CTRL | Qt::Key_P, {RowAction::CopyPassword, 0}},
        {"link with password",
         ControlId::超级列表框2,
         Qt::CTRL | Qt::SHIFT | Qt::Key_C,
         {RowAction::CopyLinkWithPassword, 0}},
        {"all links", ControlId::超级列表框2, Qt::CTRL | Qt::SHIFT | Qt::Key_A, {RowAction::CopyAllLinks, 0}},
        {"open link", ControlId::超级列表框2, Qt::CTRL | Qt::Key_O, {RowAction::OpenLink, 0}},
        {"copy name", ControlId::超级列表框1, Qt::CTRL | Qt::Key_C, {RowAction::CopyHitName, 0}},
        {"copy address", ControlId::超级列表框1, Qt::CTRL | Qt::SHIFT | Qt::Key_C, {RowAction::CopyHitAddress, 0}},
        {"open hit", ControlId::超级列表框1, Qt::CTRL | Qt::Key_O, {RowAction::OpenHit, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClickRow(c.id, 0);
        ASSERT_TRUE(window->List(c.id)->hasFocus());
        handlers.actions.clear();
        QTest::keyClick(window->List(c.id), c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(handlers.actions, std::vector<Action>{c.expected});
    }
    EXPECT_EQ(std::count(handlers.events.begin(), handlers.events.end(), "OnRowAction"), 9);

    // The menu key opens the menu of the chosen row.
    ClickRow(ControlId::超级列表框2, 1);
    handlers.actions.clear();
    ReportListView* links = window->List(ControlId::超级列表框2);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), links->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(links, &key);
    menu = window->Menus().OpenMenu();
    ASSERT_NE(menu, nullptr);
    MenuItem(*menu, QStringLiteral("复制密码"))->trigger();
    EXPECT_EQ(handlers.actions, (std::vector<Action>{{RowAction::CopyPassword, 1}}));
    menu->close();

    // So does Shift+F10, in both lists, at the chosen row.
    for (ControlId id : {ControlId::超级列表框2, ControlId::超级列表框1}) {
        SCOPED_TRACE(app::ControlName(id).toStdString());
        ClickRow(id, 0);
        handlers.actions.clear();
        QTest::keyClick(window->List(id), Qt::Key_F10, Qt::ShiftModifier);
        menu = window->Menus().OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        const QRect row = window->List(id)->visualRect(window->List(id)->model()->index(0, 0));
        EXPECT_TRUE(QRect(window->List(id)->viewport()->mapToGlobal(row.topLeft()), row.size()).contains(menu->pos()));
        menu->actions().front()->trigger();
        EXPECT_EQ(handlers.actions.size(), 1u);
        EXPECT_EQ(handlers.actions.front().row, 0);
        menu->close();
    }
}

TEST_F(MainWindowTest, OnlyWebAddressesWithAHostGoToTheBrowser)
{
    struct Case
    {
        const char* name;
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"https", "https://pan.test/s/a?pwd=1", true},
        {"http", "http://127.0.0.1:9/x", true},
        {"capital scheme", "HTTPS://pan.test/s/a", true},
        {"no host", "https:///s/a", false},
        {"local file", "file:///etc/passwd", false},
        {"script", "javascript:alert(1)", false},
        {"blank inside", "https://pan.test/s a", false},
        {"no scheme", "pan.test/s/a", false},
        {"familiar host in front of the real one", "https://pan.example.com@127.0.0.1/phish", false},
        {"user and password", "http://user:secret@pan.test/s/a", false},
        {"empty user information", "http://@pan.test/s/a", false},
        {"at sign in the path", "https://pan.test/s/a@b", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::UrlRecorder browser({"http", "https", "file", "javascript"});
        window->Controls().OpenInBrowser(c.address);
        ASSERT_EQ(browser.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(browser.opened.front(), QUrl(QString::fromUtf8(c.address)));
        }
    }
}

TEST_F(MainWindowTest, CopyingSaysSoNearThePointerAndAnAddressThatCannotBeOpenedIsCopied)
{
    Show();
    const QPoint pointer = window->mapToGlobal(QPoint(400, 300));
    QCursor::setPos(window->screen(), pointer);
    app::FeedbackNote& note = window->Feedback();
    const auto expectNote = [&](const QString& text) {
        EXPECT_TRUE(note.isVisible());
        EXPECT_EQ(note.text(), text);
        EXPECT_LE((note.geometry().topLeft() - pointer).manhattanLength(), 48) << "near the pointer";
        EXPECT_FALSE(note.isModal());
        EXPECT_FALSE(note.hasFocus());
        EXPECT_TRUE(window->isVisible());
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    window->Controls().CopyToClipboard(Gbk("https://pan.test/s/1"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("https://pan.test/s/1"));
    expectNote(QStringLiteral("已复制"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note.isVisible(); }, app::FeedbackNote::kShownMs * 4))
        << "it goes by itself";

    struct Case
    {
        const char* name;
        const char* address;
        const char* copied;
        bool browser; // a browser is there to take web addresses
    };
    const Case cases[] = {
        {"no browser", "https://pan.test/s/2", "https://pan.test/s/2", false},
        {"refused: user information", "https://pan.example.com@127.0.0.1/phish",
         "https://pan.example.com@127.0.0.1/phish", true},
        {"refused: local file", "file:///etc/passwd", "file:///etc/passwd", true},
        {"refused: line breaks are not copied", "https://pan.test/a\r\n\tb c", "https://pan.test/ab c", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<apptest::UrlRecorder> browser;
        if (c.browser)
            browser = std::make_unique<apptest::UrlRecorder>(QStringList{"http", "https", "file"});
        clipboard->clear();
        window->Controls().OpenInBrowser(Gbk(c.address));
        if (browser) {
            EXPECT_TRUE(browser->opened.isEmpty());
        }
        EXPECT_EQ(clipboard->text(), QString::fromUtf8(c.copied));
        expectNote(QStringLiteral("无法打开浏览器，链接已复制"));
    }

    // The invitation picture with no browser to open its address.
    MainWindow invitingWindow{QUrl(QStringLiteral("http://127.0.0.1:9/invite"))};
    invitingWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&invitingWindow));
    invitingWindow.Controls().SetVisible(ControlId::图片框2, true);
    clipboard->clear();
    QTest::mousePress(invitingWindow.Picture(ControlId::图片框2), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral("http://127.0.0.1:9/invite"));
    EXPECT_TRUE(invitingWindow.Feedback().isVisible());
    EXPECT_EQ(invitingWindow.Feedback().text(), QStringLiteral("无法打开浏览器，链接已复制"));
}

TEST_F(MainWindowTest, FillingAndEmptyingAListChoosesNothing)
{
    Show();
    search::Controls& controls = window->Controls();
    FillList(ControlId::超级列表框1, {{"t", "n0", "u0"}, {"t", "n1", "u1"}});
    ClickRow(ControlId::超级列表框1, 1);
    ASSERT_EQ(handlers.events, Events{"OnHitChosen"});
    FillList(ControlId::超级列表框1, {{"t", "n2", "u2"}});
    controls.SetCell(ControlId::超级列表框1, 1, 1, "renamed");
    EXPECT_EQ(controls.CurrentRow(ControlId::超级列表框1), 1);
    controls.DeleteAllRows(ControlId::超级列表框1);
    EXPECT_EQ(controls.CurrentRow(ControlId::超级列表框1), -1);
    EXPECT_EQ(handlers.events, Events{"OnHitChosen"});
    FillList(ControlId::超级列表框1, {{"t", "n0", "u0"}, {"t", "n1", "u1"}});
    ClickRow(ControlId::超级列表框1, 1);
    EXPECT_EQ(handlers.events, (Events{"OnHitChosen", "OnHitChosen"})) << "the new row 1 is a new choice";
}

TEST_F(MainWindowTest, DividerRowsCannotBeChosen)
{
    Show();
    search::Controls& controls = window->Controls();
    const int first = controls.AppendRows(ControlId::超级列表框3,
                                          {{Gbk("电影")}, {search::Text(search::kDividerRow)}, {Gbk("音乐")}});
    ASSERT_EQ(first, 0);
    ReportListView* view = window->List(ControlId::超级列表框3);
    EXPECT_TRUE(view->Model()->IsDivider(1));
    EXPECT_EQ(view->model()->flags(view->model()->index(1, 0)), Qt::NoItemFlags);
    // The divider keeps its text for the search logic.
    EXPECT_EQ(controls.GetCell(ControlId::超级列表框3, 1, 0), search::Text(search::kDividerRow));

    ClickRow(ControlId::超级列表框3, 1);
    EXPECT_TRUE(handlers.events.empty());
    EXPECT_EQ(controls.CurrentRow(ControlId::超级列表框3), -1);

    ClickRow(ControlId::超级列表框3, 0);
    ASSERT_EQ(handlers.events, Events{"OnHotKeywordChosen"});
    ClickRow(ControlId::超级列表框3, 1);
    EXPECT_EQ(handlers.events.size(), 1u);
    EXPECT_EQ(controls.CurrentRow(ControlId::超级列表框3), 0);

    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_NE(view->currentIndex().row(), 1);
    view->setCurrentIndex(view->model()->index(1, 0));
    EXPECT_NE(view->currentIndex().row(), 1) << "not even by code";
    const size_t before = handlers.events.size();
    const int current = view->currentIndex().row();
    view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view->currentIndex().row(), current) << "nor through the selection model";
    EXPECT_EQ(handlers.events.size(), before) << "stepping back is not a new choice";
    for (const std::string& event : handlers.events)
        EXPECT_EQ(event, "OnHotKeywordChosen");
}

TEST_F(MainWindowTest, HeaderClicksDoNothing)
{
    Show();
    FillList(ControlId::超级列表框1, {{"t", "b", "u"}, {"t", "a", "u"}});
    QHeaderView* header = window->List(ControlId::超级列表框1)->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionPosition(1) + 20, header->height() / 2));
    EXPECT_TRUE(handlers.events.empty());
    EXPECT_EQ(window->Controls().GetCell(ControlId::超级列表框1, 0, 1), "b");
    EXPECT_EQ(window->Controls().CurrentRow(ControlId::超级列表框1), -1);
}

TEST_F(MainWindowTest, ButtonAndEnterStartASearch)
{
    Show();
    QTest::mouseClick(window->Button(), Qt::LeftButton);
    EXPECT_EQ(handlers.events, Events{"OnSearchClicked"});
    QTest::keyClick(window->Edit(ControlId::编辑框1), Qt::Key_Return);
    EXPECT_EQ(handlers.events, (Events{"OnSearchClicked", "OnSearchClicked"}));
    QTest::keyClicks(window->Edit(ControlId::编辑框1), "x");
    EXPECT_EQ(handlers.events.size(), 2u) << "typing is not a search";

    // The focused button: Enter (either key) and Space search; Enter with a modifier does not.
    QPushButton* button = window->Button();
    button->setFocus();
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool searches;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Space", Qt::Key_Space, Qt::NoModifier, true},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handlers.events.clear();
        QTest::keyClick(button, c.key, c.modifiers);
        EXPECT_EQ(handlers.events, c.searches ? Events{"OnSearchClicked"} : Events{});
    }
}

TEST_F(MainWindowTest, WritingTheJumpAddressFiresItsChangeEvenWhenEqual)
{
    search::Controls& controls = window->Controls();
    controls.WriteContent(ControlId::跳转地址, "http://a/1");
    EXPECT_EQ(handlers.events, Events{"OnJumpAddressChanged"});
    controls.WriteContent(ControlId::跳转地址, "http://a/1");
    EXPECT_EQ(handlers.events.size(), 2u);
    controls.WriteContent(ControlId::跳转地址, "");
    EXPECT_EQ(handlers.events.size(), 3u);
    controls.WriteContent(ControlId::编辑框1, Gbk("电影"));
    EXPECT_EQ(handlers.events.size(), 3u) << "the search box has no content event";
    EXPECT_EQ(controls.ReadContent(ControlId::编辑框1), Gbk("电影"));
}

TEST_F(MainWindowTest, CreatedRunsTheHandlerAndClosingShutsTheControlsDown)
{
    window->NotifyCreated();
    EXPECT_EQ(handlers.events, Events{"OnMainWindowCreated"});
    Show();
    handlers.onEvent = [&](const std::string& event) {
        if (event == "OnClosing") {
            EXPECT_FALSE(window->ControlsImpl().IsShutDown()) << "the handlers hear of the closing first";
        }
    };
    window->close();
    EXPECT_EQ(handlers.events, (Events{"OnMainWindowCreated", "OnClosing"}));
    EXPECT_TRUE(window->ControlsImpl().IsShutDown());
}

TEST_F(MainWindowTest, BusyCountsNestedPhases)
{
    search::Controls& controls = window->Controls();
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    controls.SetBusy(true);
    controls.SetBusy(true);
    EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
    controls.SetBusy(false);
    EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
    controls.SetBusy(false);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    controls.SetBusy(false);
    EXPECT_EQ(window->BusyCount(), 0) << "an extra end does not go below zero";
}

TEST_F(MainWindowTest, ANoticeIsShownOnlyInAnEmptyList)
{
    Show();
    ReportListView* view = window->List(ControlId::超级列表框1);
    const QImage empty = view->grab().toImage();
    window->Controls().SetListNotice(ControlId::超级列表框1, Gbk("请求失败"));
    EXPECT_EQ(view->Model()->Notice(), QStringLiteral("请求失败"));
    const QImage withNotice = view->grab().toImage();
    EXPECT_NE(withNotice, empty);
    window->Controls().SetListNotice(ControlId::超级列表框1, "");
    EXPECT_EQ(view->grab().toImage(), empty);
    window->Controls().SetListNotice(ControlId::超级列表框1, Gbk("请求失败"));
    window->Controls().AppendRow(ControlId::超级列表框1);
    EXPECT_TRUE(view->Model()->Notice().isEmpty()) << "rows replace the notice";
}

TEST_F(MainWindowTest, ANoticeAfterTheRowsIsALastRowAcrossTheListThatCannotBeChosen)
{
    Show();
    search::Controls& controls = window->Controls();
    ReportListView* view = window->List(ControlId::超级列表框1);
    FillList(ControlId::超级列表框1, {{"t", "n0", "u0"}, {"t", "n1", "u1"}});
    controls.SetListNotice(ControlId::超级列表框1, Gbk("只列出了前 2 条结果"));
    ASSERT_EQ(view->model()->rowCount(), 3);
    const QModelIndex last = view->model()->index(2, 0);
    EXPECT_EQ(view->model()->data(last, Qt::DisplayRole).toString(), QStringLiteral("只列出了前 2 条结果"));
    EXPECT_EQ(view->model()->flags(last), Qt::NoItemFlags);
    EXPECT_EQ(view->columnSpan(2, 0), 3);
    EXPECT_EQ(controls.RowCount(ControlId::超级列表框1), 2);
    EXPECT_EQ(controls.GetCell(ControlId::超级列表框1, 2, 0), "");

    ClickRow(ControlId::超级列表框1, 2);
    EXPECT_TRUE(handlers.events.empty()) << "the notice row cannot be chosen";
    EXPECT_EQ(controls.CurrentRow(ControlId::超级列表框1), -1);
    ClickRow(ControlId::超级列表框1, 1);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(controls.CurrentRow(ControlId::超级列表框1), 1) << "nor reached by the arrow keys";
    EXPECT_EQ(handlers.events.size(), 1u);

    EXPECT_EQ(controls.AppendRow(ControlId::超级列表框1), 2) << "new rows take the notice's place";
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(view->columnSpan(2, 0), 1);
}

// The plain text a rich tooltip shows.
// A tooltip is plain text; the word joiners that keep markup in it from being obeyed are not read.
QString TipText(QString tip)
{
    EXPECT_FALSE(Qt::mightBeRichText(tip)) << tip.toStdString();
    return tip.remove(QChar(0x2060));
}

TEST_F(MainWindowTest, ACutOffCellShowsItsWholeTextAsATooltip)
{
    Show();
    const QString longName = QStringLiteral("很长的资源名称，在这一列里放不下，<b>标记</b>也照原样显示");
    const QString huge(10000, QChar(u'长'));
    FillList(ControlId::超级列表框1, {{"t", "短", "u"}});
    window->Controls().AppendRows(ControlId::超级列表框1,
                                  {{"t", app::ToText(longName), "u"}, {"t", app::ToText(huge), "u"}});
    ReportListView* view = window->List(ControlId::超级列表框1);
    const auto centre = [&](int row, int column) {
        return view->visualRect(view->model()->index(row, column)).center();
    };
    struct Case
    {
        const char* name;
        int row;
        QString tip; // plain text; empty: no tooltip
    };
    const Case cases[] = {
        {"fits", 0, {}},
        {"cut off", 1, longName},
        {"bounded", 2, huge.left(app::kTipBudget) + QChar(0x2026)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tip = view->ToolTipAt(centre(c.row, 1));
        EXPECT_EQ(TipText(tip), c.tip);
    }
    EXPECT_TRUE(view->ToolTipAt(QPoint(5, view->viewport()->height() - 3)).isEmpty()) << "below the rows";

    // The tooltip event shows it.
    QHelpEvent help(QEvent::ToolTip, centre(1, 1), view->viewport()->mapToGlobal(centre(1, 1)));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(TipText(QToolTip::text()), longName);
    QToolTip::hideText();
}

TEST_F(MainWindowTest, ACutOffLabelShowsItsWholeTextAsATooltip)
{
    Show();
    search::Controls& controls = window->Controls();
    struct Case
    {
        const char* name;
        ControlId id;
        QString caption;
        bool tip;
    };
    const Case cases[] = {
        {"short name", ControlId::透明1, QStringLiteral("长安往事"), false},
        {"name over three lines", ControlId::透明1,
         QStringLiteral("长安往事：一部很长很长的名称，换行以后也放不下，还要再换一行才能放下"), true},
        {"short announcement", ControlId::透明标签2, QStringLiteral("公告"), false},
        {"long announcement", ControlId::透明标签2, QStringLiteral("公告：资源每日更新，欢迎加入交流群"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controls.WriteCaption(c.id, app::ToText(c.caption));
        EXPECT_EQ(TipText(window->Label(c.id)->toolTip()), c.tip ? c.caption : QString());
    }
}

QStringList Offered(QCompleter& completer)
{
    QStringList shown;
    QAbstractItemModel* model = completer.completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString();
    return shown;
}

void TypeCommitted(QLineEdit& box, const QString& text)
{
    // Chinese text arrives through the input method, as it does when a person types it.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&box, &commit);
}

TEST_F(MainWindowTest, TheSearchBoxOffersThisRunsEarlierKeywordsNewestFirst)
{
    Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    search::Controls& controls = window->Controls();
    for (const char* keyword : {"长安", "星辰", "长安往事", "长安"})
        controls.RememberEntry(ControlId::编辑框1, Gbk(keyword));
    controls.RememberEntry(ControlId::跳转地址, "http://h/1");
    app::EntryHistory& history = window->SearchHistory();
    EXPECT_EQ(history.Entries(),
              (QStringList{QStringLiteral("长安"), QStringLiteral("长安往事"), QStringLiteral("星辰")}));

    QLineEdit* box = window->Edit(ControlId::编辑框1);
    QCompleter& completer = history.Completer();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    TypeCommitted(*box, QStringLiteral("安"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completer.popup()->isVisible(); }, 5000)) << "typing offers them";
    EXPECT_EQ(Offered(completer), (QStringList{QStringLiteral("长安"), QStringLiteral("长安往事")}));
    QTest::keyClick(completer.popup(), Qt::Key_Escape);
    EXPECT_FALSE(completer.popup()->isVisible());

    // With the offer open, one click on the search button closes it and searches.
    box->clear();
    TypeCommitted(*box, QStringLiteral("长"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return completer.popup()->isVisible(); }, 5000));
    const QPoint onButton = window->Button()->mapToGlobal(window->Button()->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, completer.popup()->mapFromGlobal(onButton), onButton, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(completer.popup(), &press);
    EXPECT_FALSE(completer.popup()->isVisible());
    EXPECT_EQ(handlers.events, Events{"OnSearchClicked"});
    handlers.events.clear();

    box->setText(QStringLiteral("搜索内容,不支持同音字"));
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completer.popup()->isVisible(); }, 5000)) << "so does Down";
    EXPECT_EQ(Offered(completer), history.Entries()) << "all of them when none contains the text";
    QTest::keyClick(completer.popup(), Qt::Key_Down);
    QTest::keyClick(completer.popup(), Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("长安"));
    EXPECT_EQ(handlers.events, Events{"OnSearchClicked"}) << "Enter on an offered keyword searches for it";

    MainWindow next{QUrl()};
    EXPECT_TRUE(next.SearchHistory().Entries().isEmpty()) << "nothing is kept beyond the window's run";
}

TEST_F(MainWindowTest, AKeywordChosenFromTheOfferStaysInTheBoxAfterItsSearch)
{
    Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    search::Controls& controls = window->Controls();
    for (const char* keyword : {"长安往事", "星辰", "长安"})
        controls.RememberEntry(ControlId::编辑框1, Gbk(keyword));
    // As the search does: it reads the box and remembers the keyword.
    std::vector<std::string> searched;
    handlers.onEvent = [&](const std::string& name) {
        if (name != "OnSearchClicked")
            return;
        const search::Text keyword = controls.ReadContent(ControlId::编辑框1);
        searched.push_back(keyword);
        controls.RememberEntry(ControlId::编辑框1, keyword);
    };
    QLineEdit* box = window->Edit(ControlId::编辑框1);
    QCompleter& completer = window->SearchHistory().Completer();
    struct Case
    {
        const char* name;
        const char* typed;
        int downs; // Down presses in the offer
    };
    const Case cases[] = {
        {"first offered", "长", 1},
        {"second offered", "长", 2},
        {"whole list from Down", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->setFocus();
        box->clear();
        searched.clear();
        if (*c.typed != 0)
            TypeCommitted(*box, QString::fromUtf8(c.typed));
        else
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([&] { return completer.popup()->isVisible(); }, 5000));
        const QStringList offered = Offered(completer);
        ASSERT_GE(offered.size(), c.downs);
        const QString chosen = offered.at(c.downs - 1);
        for (int i = 0; i < c.downs; ++i)
            QTest::keyClick(completer.popup(), Qt::Key_Down);
        QTest::keyClick(completer.popup(), Qt::Key_Return);
        ASSERT_EQ(searched.size(), 1u);
        EXPECT_EQ(searched.front(), app::ToText(chosen));
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), chosen) << "the chosen keyword stays in the box";
    }
    handlers.onEvent = nullptr;
}

TEST_F(MainWindowTest, SavesAScreenshotOfTheStartState)
{
    Show();
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), window->size());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUVARIN_SCREENSHOT_DIR)));
    const QString path = QStringLiteral(QUVARIN_SCREENSHOT_DIR "/startup.png");
    ASSERT_TRUE(shot.save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
}

TEST_F(MainWindowTest, SavesAScreenshotOfAFilledWindow)
{
    Show();
    search::Controls& controls = window->Controls();
    controls.WriteCaption(ControlId::透明标签2, Gbk("公告：资源每日更新"));
    controls.WriteCaption(ControlId::透明标签3, Gbk("累计访问：1234"));
    controls.WriteCaption(ControlId::透明标签4, Gbk("今天访问：56"));
    controls.AppendRows(ControlId::超级列表框3,
                        {{Gbk("电影")}, {Gbk("动漫")}, {search::Text(search::kDividerRow)}, {Gbk("音乐")}});
    controls.AppendRows(ControlId::超级列表框1, {{Gbk("网盘"), Gbk("示例资源一"), "http://h/1"},
                                                 {Gbk("网盘"), Gbk("示例资源二"), "http://h/2"}});
    controls.AppendRows(ControlId::超级列表框2, {{"https://pan.example/s/abc", Gbk("提取码 1a2b")}});
    controls.WriteCaption(ControlId::透明1, Gbk("示例资源一（长名称会在这里换行显示）"));
    controls.WriteCaption(ControlId::透明2, Gbk("更新时间：2026-12-30"));
    controls.SetVisible(ControlId::图片框2, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Picture(ControlId::图片框2)->Decoding(); }, 10000));
    QImage preview(60, 80, QImage::Format_RGB32);
    preview.fill(QColor(90, 140, 200));
    window->Picture(ControlId::图片框1)->SetPicture(QPixmap::fromImage(preview));
    ClickRow(ControlId::超级列表框1, 0);
    const QImage shot = window->grab().toImage();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUVARIN_SCREENSHOT_DIR)));
    ASSERT_TRUE(shot.save(QStringLiteral(QUVARIN_SCREENSHOT_DIR "/filled.png")));
    // The red captions are drawn in red.
    const QRect name = window->Label(ControlId::透明1)->geometry().translated(window->GroupBox()->pos());
    bool red = false;
    for (int y = name.top(); y <= name.bottom() && !red; ++y) {
        for (int x = name.left(); x <= name.right() && !red; ++x)
            red = shot.pixelColor(x, y) == QColor(255, 0, 0);
    }
    EXPECT_TRUE(red);
}

} // namespace

namespace {

bool HasChinese(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

TEST_F(MainWindowTest, EveryControlHasAChineseAccessibleNameAndDescription)
{
    Show();
    for (const search::ControlSpec& described : search::kControls) {
        QWidget* control = window->Control(described.id);
        SCOPED_TRACE(control->objectName().toStdString());
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(spoken, nullptr);
        const QString name = spoken->text(QAccessible::Name);
        EXPECT_TRUE(HasChinese(name)) << name.toStdString();
        EXPECT_TRUE(HasChinese(spoken->text(QAccessible::Description)));
        EXPECT_NE(spoken->role(), QAccessible::Client) << "a nameless panel";
        EXPECT_NE(spoken->role(), QAccessible::Pane);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->GroupBox())->role(), QAccessible::Grouping);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->GroupBox())->text(QAccessible::Name),
              QStringLiteral("资源详情"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window->Picture(ControlId::图片框1))->role(), QAccessible::Graphic);

    // A label says what it is and what it shows, also after the search logic writes it.
    window->Controls().WriteCaption(ControlId::透明标签2, Gbk("资源每日更新"));
    const QString announcement =
        QAccessible::queryAccessibleInterface(window->Label(ControlId::透明标签2))->text(QAccessible::Name);
    EXPECT_TRUE(announcement.startsWith(QStringLiteral("公告"))) << announcement.toStdString();
    EXPECT_TRUE(announcement.endsWith(QStringLiteral("资源每日更新")));
}

TEST_F(MainWindowTest, ScreenReadersFindTheListNoticesAndHearThemChange)
{
    Show();
    struct Case
    {
        ControlId id;
        const char* notice;
    };
    const Case cases[] = {
        {ControlId::超级列表框1, "正在搜索…"},
        {ControlId::超级列表框1, "没有找到相关资源"},
        {ControlId::超级列表框1, "搜索失败：无法连接服务器"},
        {ControlId::超级列表框2, "正在加载…"},
        {ControlId::超级列表框3, "热搜列表过大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        ReportListView* list = window->List(c.id);
        QSignalSpy announced(list, &ReportListView::noticeAnnounced);
        const QString notice = QString::fromUtf8(c.notice);
        window->Controls().SetListNotice(c.id, Gbk(c.notice));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(list);
        EXPECT_TRUE(spoken->text(QAccessible::Description).startsWith(notice)) << "the list says it";
        EXPECT_TRUE(HasChinese(spoken->text(QAccessible::Name)));
        ASSERT_EQ(announced.count(), 1);
        EXPECT_EQ(announced.front().front().toString(), notice);
        window->Controls().SetListNotice(c.id, Gbk(c.notice));
        EXPECT_EQ(announced.count(), 1) << "an unchanged notice is not announced again";
    }
    // Rows replace the notice, for screen readers too.
    FillList(ControlId::超级列表框1, {{"电影", "长安", "http://h/1"}});
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(window->List(ControlId::超级列表框1))->text(QAccessible::Description),
        app::AccessibleTextsOf(ControlId::超级列表框1).description);
    // A notice after the rows is a last row, read like the others.
    window->Controls().SetListNotice(ControlId::超级列表框1, Gbk("只列出了前 1 条结果"));
    EXPECT_EQ(SpokenCell(ControlId::超级列表框1, 1, 0), QStringLiteral("只列出了前 1 条结果"));
}

TEST_F(MainWindowTest, MovingThroughTheResultsReadsEachHitsNameWithItsType)
{
    Show();
    FillList(ControlId::超级列表框1, {{"电影", "长安往事", "http://h/1"}, {"剧集", "星辰", "http://h/2"}});
    ReportListView* list = window->List(ControlId::超级列表框1);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(spoken, nullptr);
    QAccessibleTableInterface* table = spoken->tableInterface();
    ASSERT_NE(table, nullptr);
    list->setFocus();
    const QString expected[] = {QStringLiteral("长安往事，电影"), QStringLiteral("星辰，剧集")};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        for (int column : {search::HitColumn::Type, search::HitColumn::Name}) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->text(QAccessible::Name), expected[row]);
        }
        EXPECT_EQ(table->cellAt(row, search::HitColumn::JumpAddress)->text(QAccessible::Name),
                  QStringLiteral("http://h/%1").arg(row + 1));
    }
    // The hot keywords read as they are.
    FillList(ControlId::超级列表框3, {{"长安"}});
    EXPECT_EQ(SpokenCell(ControlId::超级列表框3, 0, 0), QStringLiteral("长安"));
}

TEST_F(MainWindowTest, TheInvitationPictureHasAPressActionAndStaysOutOfTheTabOrder)
{
    Show();
    app::PictureBox* invitation = window->Picture(ControlId::图片框2);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(invitation);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    QAccessibleActionInterface* actions = spoken->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy pressed(invitation, &app::PictureBox::leftPressed);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed.count(), 0) << "not before it is shown";
    window->Controls().SetVisible(ControlId::图片框2, true);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(invitation->focusPolicy(), Qt::NoFocus);
    // Tab never reaches it.
    window->Edit(ControlId::编辑框1)->setFocus();
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), invitation);
    }
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(window->Picture(ControlId::图片框1))->actionInterface() ==
                    nullptr ||
                QAccessible::queryAccessibleInterface(window->Picture(ControlId::图片框1))
                    ->actionInterface()
                    ->actionNames()
                    .isEmpty())
        << "the preview is only a picture";
}

} // namespace
