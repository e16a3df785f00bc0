#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "app/list_menus.h"
#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/report_list.h"
#include "app/window_controls.h"
#include "demo/demo_server.h"
#include "demo/pictures.h"
#include "search/controls.h"
#include "search/search_client.h"
#include "support/answers/answers.h"
#include "support/http_server/http_server.h"
#include "support/ports/ports.h"
#include "support/program_window/program_window.h"
#include "support/router/router.h"
#include "support/texts/texts.h"
#include "text/codepage.h"

namespace {

using search::ControlId;
using searchtest::Json;
using searchtest::Page;
using searchtest::Router;
using searchtest::Stalled;
using support::HttpServer;
using support::Q;
using support::RecordedRequest;
using support::Reply;
using support::SearchAnswer;

constexpr int kDeadlineMs = 15000;

// One QApplication for the whole test program (libcurl comes with the support library).
class WindowEnvironment : public testing::Environment
{
public:
    void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "e2e";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] testing::Environment* const kWindow = testing::AddGlobalTestEnvironment(new WindowEnvironment);

class WindowSearch : public testing::Test
{
protected:
    void SetUp() override
    {
        router_.Attach(server_);
        router_.On("/", Page("fallback"));
        settings_.serviceBase = server_.BaseUrl();
        settings_.counterHost = "127.0.0.1:" + std::to_string(server_.Port());
    }

    void TearDown() override { program_.Close(); }

    // As the program starts: the window, the handlers bound to it, the created event, shown.
    void Open()
    {
        ASSERT_TRUE(program_.Open(settings_, counterPage_));
        window_ = program_.window.get();
        client_ = program_.client.get();
    }

    // Waits, with the event loop running, until every worker is done and its results are shown.
    void Settle() { ASSERT_TRUE(program_.Settle(kDeadlineMs)); }

    app::ReportListView* List(ControlId id) const { return window_->List(id); }
    QString Cell(ControlId id, int row, int column) const { return List(id)->Model()->Cell(row, column); }
    int RowCount(ControlId id) const { return List(id)->Model()->rowCount(); }
    QString Caption(ControlId id) const { return window_->Label(id)->text(); }

    void TypeAndSearch(const QString& keyword)
    {
        QLineEdit* box = window_->Edit(ControlId::编辑框1);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // Chinese text arrives through the input method, as it does when a person types it.
        for (const QChar c : keyword) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(box, QString(c));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(box, &commit);
            }
        }
        QTest::mouseClick(window_->Button(), Qt::LeftButton);
    }

    void ClickRow(ControlId id, int row, int column = 0)
    {
        app::ReportListView* list = List(id);
        const QRect cell = list->visualRect(list->Model()->index(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    std::vector<RecordedRequest> RequestsTo(std::string_view prefix) const { return server_.RequestsTo(prefix); }

    // Opens the window, searches for 长安 and chooses the one hit "长安往事", whose page is `path`.
    void OpenTheOnlyHit(const std::string& path)
    {
        router_.On("//nav/search/list?", Json(SearchAnswer({{"电影", "长安往事", server_.Url(path).c_str()}})));
        Open();
        Settle();
        TypeAndSearch(Q("长安"));
        Settle();
        ASSERT_EQ(RowCount(ControlId::超级列表框1), 1);
        ClickRow(ControlId::超级列表框1, 0, 1);
        Settle();
    }

    void Screenshot(const char* name)
    {
        const QString folder = QStringLiteral(QUVARIN_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString path = folder + "/" + name + ".png";
        ASSERT_TRUE(window_->grab().save(path));
        std::printf("screenshot: %s\n", path.toLocal8Bit().constData());
    }

    // The window with an open popup menu drawn where it stands.
    void ScreenshotWithMenu(const char* name, QMenu& menu)
    {
        QImage shot = window_->grab().toImage();
        {
            QPainter painter(&shot);
            painter.drawPixmap(window_->mapFromGlobal(menu.pos()), menu.grab());
        }
        const QString folder = QStringLiteral(QUVARIN_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString path = folder + "/" + name + ".png";
        ASSERT_TRUE(shot.save(path));
        std::printf("screenshot: %s\n", path.toLocal8Bit().constData());
    }

    QMenu* OpenMenu(ControlId id, int row)
    {
        app::ReportListView* list = List(id);
        const QPoint at = list->visualRect(list->Model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QMenu* menu = window_->Menus().OpenMenu();
        return menu != nullptr && QTest::qWaitForWindowExposed(menu) ? menu : nullptr;
    }

    Router router_; // outlives the server, whose threads call it
    HttpServer server_;
    search::Settings settings_;
    search::Text counterPage_;
    support::ProgramWindow program_;
    app::MainWindow* window_ = nullptr;
    search::SearchClient* client_ = nullptr;
};

TEST_F(WindowSearch, StartUpShowsCountsAnnouncementAndHotKeywords)
{
    router_.On("/count1/count.asp?",
               Page(text::Utf8ToGbk("<b>&nbsp;累计访问：4321&#160;</b><b>今天访问：12&#160;</b>")));
    router_.On(
        "//nav/sys/indexconfig?",
        Json(
            R"({"result":{"topInfo":"欢迎使用","hotKeyword":[{"keywords":["星辰","长安"]},{"keywords":["教程"]},{"keywords":[]}]}})"));
    Open();
    Settle();

    EXPECT_EQ(Caption(ControlId::透明标签3), Q("累计访问：4321"));
    EXPECT_EQ(Caption(ControlId::透明标签4), Q("今天访问：12"));
    EXPECT_EQ(Caption(ControlId::透明标签2), Q("欢迎使用"));
    const QString divider = Q("【【【【分割线】】】】");
    const QStringList expected = {Q("星辰"), Q("长安"), divider, Q("教程"), divider, divider};
    QStringList shown;
    for (int row = 0; row < RowCount(ControlId::超级列表框3); ++row)
        shown << Cell(ControlId::超级列表框3, row, 0);
    EXPECT_EQ(shown, expected);

    // The counter page and the home configuration are fetched side by side, in either order.
    std::vector<std::string> targets;
    for (const auto& request : server_.Requests())
        targets.push_back(request.target);
    std::sort(targets.begin(), targets.end());
    const std::vector<std::string> expectedTargets = {
        "//nav/sys/indexconfig?version_code=18&dev_id=" + settings_.deviceId + "&api_version=1",
        "/count1/count.asp?id=71140&sx=2&ys=43"};
    EXPECT_EQ(targets, expectedTargets);
    Screenshot("e2e-startup");
}

TEST_F(WindowSearch, NetworkDownStillOpensWithBarePrefixes)
{
    const int closedPort = support::ClosedPort();
    settings_.serviceBase = "http://127.0.0.1:" + std::to_string(closedPort);
    settings_.counterHost = "127.0.0.1:" + std::to_string(closedPort);
    Open();
    EXPECT_TRUE(window_->isVisible());
    Settle();
    EXPECT_EQ(Caption(ControlId::透明标签3), Q("累计访问："));
    EXPECT_EQ(Caption(ControlId::透明标签4), Q("今天访问："));
    EXPECT_EQ(Caption(ControlId::透明标签2), QString());
    EXPECT_EQ(RowCount(ControlId::超级列表框3), 0);

    TypeAndSearch(Q("星辰"));
    Settle();
    EXPECT_EQ(RowCount(ControlId::超级列表框1), 0);
    EXPECT_EQ(List(ControlId::超级列表框1)->Model()->Notice(), Q("搜索失败：无法连接服务器"));
}

TEST_F(WindowSearch, TypingAndClickingSearchFillsTheRowsInAnswerOrder)
{
    Open();
    Settle();
    router_.On("//nav/search/list?",
               Json(SearchAnswer(
                   {{"电影", "第一", "http://h/1"}, {"软件", "第二", "http://h/2"}, {"动漫", "第三", "http://h/3"}})));
    TypeAndSearch(Q("星辰 & #1"));
    Settle();

    ASSERT_EQ(RowCount(ControlId::超级列表框1), 3);
    EXPECT_EQ(Cell(ControlId::超级列表框1, 0, 1), Q("第一"));
    EXPECT_EQ(Cell(ControlId::超级列表框1, 1, 0), Q("软件"));
    EXPECT_EQ(Cell(ControlId::超级列表框1, 2, 2), Q("http://h/3"));
    EXPECT_TRUE(window_->Control(ControlId::图片框2)->isVisible());

    const auto searches = RequestsTo("//nav/search/list?");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].target, "//nav/search/list?version_code=18&dev_id=" + settings_.deviceId +
                                      "&api_version=1&q=%E6%98%9F%E8%BE%B0%20%26%20%231");
    EXPECT_EQ(searches[0].Header("Accept"), "*/*");
    EXPECT_EQ(searches[0].Header("Accept-Language"), "zh-cn");
    EXPECT_EQ(searches[0].Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
    EXPECT_EQ(searches[0].Header("Referer"), server_.Url(searches[0].target));
    Screenshot("e2e-results");
}

TEST_F(WindowSearch, EnterInTheSearchBoxSearches)
{
    Open();
    Settle();
    router_.On("//nav/search/list?", Json(SearchAnswer({{"电影", "一", "http://h/1"}})));
    QLineEdit* box = window_->Edit(ControlId::编辑框1);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("abc"));
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_EQ(RowCount(ControlId::超级列表框1), 1);
}

TEST_F(WindowSearch, TheSearchBoxOffersTheKeywordsSearchedInThisRun)
{
    router_.On("//nav/search/list?", Json(SearchAnswer({{"电影", "一", "http://h/1"}})));
    Open();
    Settle();
    for (const char* keyword : {"长安", "星辰", "长安往事"}) {
        TypeAndSearch(Q(keyword));
        Settle();
    }
    QLineEdit* box = window_->Edit(ControlId::编辑框1);
    QCompleter* completer = box->completer();
    ASSERT_NE(completer, nullptr);
    box->setFocus();
    box->clear();
    QInputMethodEvent commit;
    commit.setCommitString(Q("长"));
    QApplication::sendEvent(box, &commit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, kDeadlineMs));
    QStringList offered;
    for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
        offered << completer->completionModel()->index(row, 0).data().toString();
    EXPECT_EQ(offered, (QStringList{Q("长安往事"), Q("长安")}));
    QTest::keyClick(completer->popup(), Qt::Key_Escape);
}

TEST_F(WindowSearch, EmptyBoxPromptsAndSendsNothing)
{
    Open();
    Settle();
    QString prompt;
    QString caption;
    window_->ControlsImpl().SetMessageBoxSeam([&](QMessageBox& box) {
        prompt = box.text();
        caption = box.windowTitle();
        box.accept();
    });
    TypeAndSearch(QString());
    Settle();
    EXPECT_EQ(prompt, Q("请输入搜索内容"));
    EXPECT_EQ(caption, Q("提示"));
    EXPECT_TRUE(RequestsTo("//nav/search/list?").empty());
}

TEST_F(WindowSearch, ChoosingAHitShowsItsPageAndChoosingALinkCopiesIt)
{
    const std::string png = demo::EncodePng(demo::DrawPreview(2, 120, 80));
    router_.On("/pic/2.png", Page(png, "image/png"));
    router_.On("/detail/7.html", Page("<html><body>\n<img src=\"" + server_.Url("/pic/2.png") +
                                      "\" alt=\"x\">\n"
                                      "<li><span>更新：</span>2016-05-01</li>\n"
                                      "<a href=\"https://pan.test/s/aa\" target=\"_blank\">pw11</a>\n"
                                      "<a href=\"https://pan.test/s/bb\" target=\"_blank\">pw22</a>\n</body></html>"));
    ASSERT_NO_FATAL_FAILURE(OpenTheOnlyHit("/detail/7.html"));
    EXPECT_EQ(Caption(ControlId::透明1), Q("长安往事"));
    EXPECT_EQ(Caption(ControlId::透明2), Q("更新时间：2016-05-01"));
    EXPECT_FALSE(window_->Picture(ControlId::图片框1)->Picture().isNull());
    ASSERT_EQ(RowCount(ControlId::超级列表框2), 2);
    EXPECT_EQ(Cell(ControlId::超级列表框2, 1, 0), Q("https://pan.test/s/bb"));
    EXPECT_EQ(Cell(ControlId::超级列表框2, 1, 1), Q("pw22"));
    EXPECT_EQ(RequestsTo("/detail/7.html").size(), 1u);
    EXPECT_EQ(RequestsTo("/detail/7.html")[0].version, "HTTP/1.0");
    Screenshot("e2e-detail");

    ClickRow(ControlId::超级列表框2, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("https://pan.test/s/bb"));
    // The chosen link clicked again copies it again.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    ClickRow(ControlId::超级列表框2, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("https://pan.test/s/bb"));
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::keyClick(List(ControlId::超级列表框2), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("https://pan.test/s/bb")) << "and so does Enter";

    // The same hit again: its page is fetched again and its links come back.
    ClickRow(ControlId::超级列表框1, 0, 1);
    Settle();
    EXPECT_EQ(RequestsTo("/detail/7.html").size(), 2u);
    EXPECT_EQ(RowCount(ControlId::超级列表框2), 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("https://pan.test/s/bb"));
}

TEST_F(WindowSearch, TheListsMenusCopyALinkWithItsPasswordAndAHitsName)
{
    router_.On("/detail/7.html", Page("<html><body>\n"
                                      "<a href=\"https://pan.test/s/aa\" target=\"_blank\">pw11</a>\n"
                                      "<a href=\"https://pan.test/s/bb\" target=\"_blank\"></a>\n</body></html>"));
    ASSERT_NO_FATAL_FAILURE(OpenTheOnlyHit("/detail/7.html"));
    ASSERT_EQ(RowCount(ControlId::超级列表框2), 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    struct Case
    {
        const char* name;
        ControlId list;
        int row;
        QString item;
        QString copied;
    };
    const Case cases[] = {
        {"link with password", ControlId::超级列表框2, 0, Q("复制连接和密码"), Q("https://pan.test/s/aa 提取码: pw11")},
        {"link without password", ControlId::超级列表框2, 1, Q("复制连接和密码"), Q("https://pan.test/s/bb")},
        {"password", ControlId::超级列表框2, 0, Q("复制密码"), Q("pw11")},
        {"all links", ControlId::超级列表框2, 1, Q("复制全部连接和密码"),
         Q("https://pan.test/s/aa 提取码: pw11\nhttps://pan.test/s/bb")},
        {"hit name", ControlId::超级列表框1, 0, Q("复制名称"), Q("长安往事")},
        {"hit address", ControlId::超级列表框1, 0, Q("复制跳转地址"),
         QString::fromStdString(server_.Url("/detail/7.html"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu* menu = OpenMenu(c.list, c.row);
        ASSERT_NE(menu, nullptr);
        if (c.list == ControlId::超级列表框2 && c.row == 0 && c.item == Q("复制连接和密码"))
            ScreenshotWithMenu("e2e-links-menu", *menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(c.item + QLatin1Char('\t')))
                chosen = action;
        }
        ASSERT_NE(chosen, nullptr);
        chosen->trigger();
        menu->close();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
    EXPECT_EQ(RequestsTo("/detail/7.html").size(), 1u) << "a menu on the hit does not reload it";
}

TEST_F(WindowSearch, LinksAndPasswordsReadAsAPersonSeesThem)
{
    router_.On("/detail/8.html",
               Page("<html><body>\n"
                    "<a href=\"https://pan.test/s/1\"><span class=\"icon\"></span>提取码 1234</a>\n"
                    "<a href=\"https://pan.test/s/2\"><img src=\"x.png\"></a>\n"
                    "<a href=\"https://pan.test/s/3\" title=\"a>b\">pwG</a>\n"
                    "<a href=\"https://pan.test/s/4?pwd=ab&amp;t=2\">…</a>\n"
                    "<a href=\"https://pan.test/s/5\">&nbsp;提取码&#58;&nbsp;abcd </a>\n</body></html>"));
    router_.On("//nav/search/list?", Json(SearchAnswer({{"电影", "长安往事", server_.Url("/detail/8.html").c_str()}})));
    Open();
    Settle();
    TypeAndSearch(Q("长安"));
    Settle();
    ClickRow(ControlId::超级列表框1, 0, 1);
    Settle();

    const std::vector<std::array<const char*, 2>> rows = {{"https://pan.test/s/1", "提取码 1234"},
                                                          {"https://pan.test/s/2", ""},
                                                          {"https://pan.test/s/3", "pwG"},
                                                          {"https://pan.test/s/4?pwd=ab&t=2", "…"},
                                                          {"https://pan.test/s/5", "提取码: abcd"}};
    ASSERT_EQ(RowCount(ControlId::超级列表框2), int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i][0]);
        EXPECT_EQ(Cell(ControlId::超级列表框2, int(i), 0), Q(rows[i][0]));
        EXPECT_EQ(Cell(ControlId::超级列表框2, int(i), 1), Q(rows[i][1]));
    }
    Screenshot("e2e-detail-links");

    ClickRow(ControlId::超级列表框2, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("https://pan.test/s/4?pwd=ab&t=2"));
}

TEST_F(WindowSearch, HotKeywordSearchesButDividerDoesNot)
{
    router_.On("//nav/sys/indexconfig?", Json(R"({"result":{"hotKeyword":[{"keywords":["侦探"]}]}})"));
    router_.On("//nav/search/list?", Json(SearchAnswer({{"电影", "城南侦探", "http://h/1"}})));
    Open();
    Settle();
    ASSERT_EQ(RowCount(ControlId::超级列表框3), 2);

    ClickRow(ControlId::超级列表框3, 1);
    Settle();
    EXPECT_TRUE(RequestsTo("//nav/search/list?").empty());

    ClickRow(ControlId::超级列表框3, 0);
    Settle();
    EXPECT_EQ(window_->Edit(ControlId::编辑框1)->text(), Q("侦探"));
    ASSERT_EQ(RequestsTo("//nav/search/list?").size(), 1u);
    EXPECT_EQ(RowCount(ControlId::超级列表框1), 1);
}

TEST_F(WindowSearch, TheFirstClickOnTheFirstHotKeywordSearchesForIt)
{
    router_.On("//nav/sys/indexconfig?", Json(R"({"result":{"hotKeyword":[{"keywords":["侦探","星辰"]}]}})"));
    router_.On("//nav/search/list?", Json(SearchAnswer({{"电影", "城南侦探", "http://h/1"}})));
    Open();
    Settle();
    ASSERT_EQ(RowCount(ControlId::超级列表框3), 3);
    // The focus is in the hot-keyword list, the first tab stop. The window is activated (again)
    // once the keywords are there, as when the window manager activates it late or the person
    // comes back from another window.
    ASSERT_EQ(QApplication::focusWidget(), List(ControlId::超级列表框3));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    ASSERT_EQ(QApplication::focusWidget(), List(ControlId::超级列表框3));

    ClickRow(ControlId::超级列表框3, 0);
    Settle();
    EXPECT_EQ(window_->Edit(ControlId::编辑框1)->text(), Q("侦探"));
    const auto searches = RequestsTo("//nav/search/list?");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].target.substr(searches[0].target.size() - 20), "q=%E4%BE%A6%E6%8E%A2");
    EXPECT_EQ(RowCount(ControlId::超级列表框1), 1);
}

TEST_F(WindowSearch, TheListsSayWhileASearchOrAPageIsOnItsWay)
{
    std::promise<void> releaseSearch;
    std::shared_future<void> searchReleased = releaseSearch.get_future().share();
    std::promise<void> releasePage;
    std::shared_future<void> pageReleased = releasePage.get_future().share();
    const std::string png = demo::EncodePng(demo::DrawPreview(3, 60, 80));
    router_.On("/pic/1.png", Page(png, "image/png"));
    router_.On("/detail/1", Page("<li><span>更新：</span>2016-05-01</li>\n<img src=\"" + server_.Url("/pic/1.png") +
                                 "\" alt=\"\">\n<a href=\"https://pan.test/s/1\">pw1</a>\n"));
    router_.On("/detail/2", [pageReleased](const RecordedRequest&) {
        pageReleased.wait();
        return Page("<a href=\"https://pan.test/s/2\">pw2</a>\n");
    });
    const std::string answer = SearchAnswer(
        {{"电影", "第一", server_.Url("/detail/1").c_str()}, {"电影", "第二", server_.Url("/detail/2").c_str()}});
    router_.On("//nav/search/list?", [searchReleased, answer](const RecordedRequest&) {
        searchReleased.wait();
        return Json(answer);
    });
    Open();
    Settle();

    TypeAndSearch(Q("长安"));
    ASSERT_TRUE(server_.WaitForRequests(3, std::chrono::milliseconds(kDeadlineMs)));
    EXPECT_EQ(RowCount(ControlId::超级列表框1), 0);
    EXPECT_EQ(List(ControlId::超级列表框1)->Model()->Notice(), Q("正在搜索…"));
    Screenshot("e2e-searching");
    releaseSearch.set_value();
    ASSERT_TRUE(QTest::qWaitFor([this] { return RowCount(ControlId::超级列表框1) == 2; }, kDeadlineMs));
    EXPECT_TRUE(List(ControlId::超级列表框1)->Model()->Notice().isEmpty());

    ClickRow(ControlId::超级列表框1, 0, 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return RowCount(ControlId::超级列表框2) == 1; }, kDeadlineMs));
    ASSERT_EQ(Caption(ControlId::透明1), Q("第一"));
    // Pictures are decoded on a worker, so the picture may follow the links by a moment.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return !window_->Picture(ControlId::图片框1)->Picture().isNull(); }, kDeadlineMs));

    ClickRow(ControlId::超级列表框1, 1, 1);
    EXPECT_EQ(Caption(ControlId::透明1), QString()) << "the previous hit's name goes at once";
    EXPECT_EQ(Caption(ControlId::透明2), QString());
    EXPECT_TRUE(window_->Picture(ControlId::图片框1)->Picture().isNull());
    EXPECT_EQ(RowCount(ControlId::超级列表框2), 0);
    EXPECT_EQ(List(ControlId::超级列表框2)->Model()->Notice(), Q("正在加载…"));
    Screenshot("e2e-loading");
    releasePage.set_value();
    Settle();
    EXPECT_EQ(Caption(ControlId::透明1), Q("第二"));
    ASSERT_EQ(RowCount(ControlId::超级列表框2), 1);
    EXPECT_EQ(Cell(ControlId::超级列表框2, 0, 1), Q("pw2"));
    EXPECT_TRUE(List(ControlId::超级列表框2)->Model()->Notice().isEmpty());
}

TEST_F(WindowSearch, TwoQuickSearchesLeaveOnlyTheNewerRows)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const std::string base = "//nav/search/list?version_code=18&dev_id=" + settings_.deviceId + "&api_version=1&q=";
    router_.On(base + "old", [released](const RecordedRequest&) {
        released.wait();
        return Json(SearchAnswer({{"电影", "旧的", "http://h/old"}}));
    });
    router_.On(base + "new", Json(SearchAnswer({{"电影", "新的", "http://h/new"}})));
    Open();
    Settle();

    TypeAndSearch(QStringLiteral("old"));
    ASSERT_TRUE(server_.WaitForRequests(3, std::chrono::milliseconds(kDeadlineMs)));
    EXPECT_GT(window_->BusyCount(), 0);
    TypeAndSearch(QStringLiteral("new"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return RowCount(ControlId::超级列表框1) == 1; }, kDeadlineMs));
    release.set_value();
    Settle();

    ASSERT_EQ(RowCount(ControlId::超级列表框1), 1);
    EXPECT_EQ(Cell(ControlId::超级列表框1, 0, 1), Q("新的"));
    EXPECT_EQ(window_->BusyCount(), 0);
}

TEST_F(WindowSearch, ClosingDuringAStalledRequestEndsPromptly)
{
    router_.On("//nav/search/list?", Stalled());
    Open();
    Settle();
    TypeAndSearch(QStringLiteral("x"));
    ASSERT_TRUE(server_.WaitForRequests(3, std::chrono::milliseconds(kDeadlineMs)));

    window_->close();
    auto finished = std::async(std::launch::async, [this] { program_.client.reset(); });
    ASSERT_EQ(finished.wait_for(std::chrono::milliseconds(kDeadlineMs)), std::future_status::ready);
}

TEST_F(WindowSearch, APersonSearchesTheDemoCatalogueOpensAHitAndCopiesALink)
{
    demo::DemoServer demo;
    ASSERT_TRUE(demo.Listening());
    settings_.serviceBase = demo.Base();
    settings_.counterHost = "127.0.0.1:" + std::to_string(demo.Port());
    Open();
    Settle();
    EXPECT_EQ(Caption(ControlId::透明标签3), Q("累计访问：1"));
    EXPECT_GE(RowCount(ControlId::超级列表框3), 3);

    TypeAndSearch(Q("长安"));
    Settle();
    const auto hits = demo.Service().GetCatalogue().Search("长安");
    ASSERT_EQ(RowCount(ControlId::超级列表框1), int(hits.size()));

    ClickRow(ControlId::超级列表框1, 0, 1);
    Settle();
    const demo::Resource& hit = *hits[0];
    EXPECT_EQ(Caption(ControlId::透明1), QString::fromStdString(hit.title));
    EXPECT_EQ(Caption(ControlId::透明2), Q("更新时间：") + QString::fromStdString(hit.updated));
    EXPECT_FALSE(window_->Picture(ControlId::图片框1)->Picture().isNull());
    ASSERT_EQ(RowCount(ControlId::超级列表框2), int(hit.links.size()));

    ClickRow(ControlId::超级列表框2, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(hit.links[0].address));
    Screenshot("e2e-demo-detail");
    window_->close();
    program_.client.reset();
}

} // namespace
