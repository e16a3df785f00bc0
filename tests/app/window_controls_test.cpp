#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "app/report_list.h"
#include "app/window_controls.h"
#include "search/controls.h"
#include "support/qt_app/qt_application.h"
#include "support/texts/texts.h"

namespace {

using app::MainWindow;
using apptest::WaitWithoutEvents;
using search::ControlId;
using support::Gbk;

class WindowControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        apptest::EnsureApplication();
        window = std::make_unique<MainWindow>(QUrl());
    }

    app::WindowControls& Controls() { return window->ControlsImpl(); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowControlsTest, OnTheUiThreadEveryOperationRunsDirectly)
{
    app::WindowControls& controls = Controls();
    controls.WriteCaption(ControlId::透明标签3, Gbk("累计访问：1234"));
    EXPECT_EQ(window->Label(ControlId::透明标签3)->text(), QStringLiteral("累计访问：1234"));
    EXPECT_EQ(controls.AppendRow(ControlId::超级列表框2), 0);
    controls.SetCell(ControlId::超级列表框2, 0, 1, Gbk("密码"));
    EXPECT_EQ(controls.GetCell(ControlId::超级列表框2, 0, 1), Gbk("密码"));
    bool ran = false;
    controls.RunOnUiThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(WindowControlsTest, MissingRowsAndColumnsReadEmptyAndIgnoreWrites)
{
    app::WindowControls& controls = Controls();
    controls.AppendRows(ControlId::超级列表框1, {{"a", "b", "c", "extra"}});
    struct Case
    {
        const char* name;
        int row;
        int column;
    };
    for (const Case& c : {Case{"negative row", -1, 0}, Case{"row past the end", 1, 0}, Case{"negative column", 0, -1},
                          Case{"column past the end", 0, 3}}) {
        SCOPED_TRACE(c.name);
        controls.SetCell(ControlId::超级列表框1, c.row, c.column, "x");
        EXPECT_EQ(controls.GetCell(ControlId::超级列表框1, c.row, c.column), "");
    }
    EXPECT_EQ(controls.GetCell(ControlId::超级列表框1, 0, 2), "c");
    EXPECT_EQ(window->List(ControlId::超级列表框1)->model()->rowCount(), 1);
    EXPECT_EQ(controls.GetCell(ControlId::编辑框1, 0, 0), "") << "not a list";
    EXPECT_EQ(controls.CurrentRow(ControlId::编辑框1), -1);
}

TEST_F(WindowControlsTest, ListCellsShowTheirTextWhateverTheRowLength)
{
    app::WindowControls& controls = Controls();
    const app::ReportListModel& model = *window->List(ControlId::超级列表框1)->Model();
    // The first batch lands in an empty list, the second after rows that are already there.
    EXPECT_EQ(controls.AppendRows(ControlId::超级列表框1, {{Gbk("名称 😀 한국")}, {"a", "b"}, {}}), 0);
    EXPECT_EQ(controls.AppendRows(ControlId::超级列表框1, {{"x", "y", "z", "cut"}}), 3);
    struct Case
    {
        const char* name;
        int row;
        int column;
        QString shown;
    };
    for (const Case& c : {Case{"GB18030 text", 0, 0, QStringLiteral("名称 😀 한국")}, Case{"missing cell", 0, 1, {}},
                          Case{"short row", 1, 1, QStringLiteral("b")}, Case{"short row's end", 1, 2, {}},
                          Case{"empty row", 2, 0, {}}, Case{"later batch", 3, 2, QStringLiteral("z")}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model.data(model.index(c.row, c.column), Qt::DisplayRole).toString(), c.shown);
        EXPECT_EQ(model.Cell(c.row, c.column), c.shown);
    }
    EXPECT_EQ(model.rowCount(), 4);
    controls.SetCell(ControlId::超级列表框1, 2, 1, Gbk("密码"));
    EXPECT_EQ(model.data(model.index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("密码"));
    EXPECT_EQ(controls.GetCell(ControlId::超级列表框1, 0, 0), Gbk("名称 😀 한국"));
}

TEST_F(WindowControlsTest, TextCrossesTheWidgetBoundaryWithoutLoss)
{
    app::WindowControls& controls = Controls();
    // GB18030 keeps what GBK lacks: an emoji and Hangul survive the round trip.
    const search::Text value = Gbk("名称 😀 한국 《测试》");
    controls.WriteContent(ControlId::编辑框1, value);
    EXPECT_EQ(window->Edit(ControlId::编辑框1)->text(), QStringLiteral("名称 😀 한국 《测试》"));
    EXPECT_EQ(controls.ReadContent(ControlId::编辑框1), value);
    controls.WriteCaption(ControlId::透明1, value);
    EXPECT_EQ(controls.ReadContent(ControlId::透明1), value);
}

TEST_F(WindowControlsTest, CallsFromSeveralWorkersCompleteInOrderBeforeEachGoesOn)
{
    app::WindowControls& controls = Controls();
    constexpr int kWorkers = 4;
    constexpr int kRowsEach = 60;
    std::atomic<int> finished = 0;
    std::atomic<int> mismatches = 0;
    std::atomic<int> offUiThread = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int k = 0; k < kRowsEach; ++k) {
                const search::Text value = std::to_string(w) + ":" + std::to_string(k);
                const int row = controls.AppendRow(ControlId::超级列表框1);
                controls.SetCell(ControlId::超级列表框1, row, 1, value);
                // The write is done by the time the worker reads it back.
                if (controls.GetCell(ControlId::超级列表框1, row, 1) != value)
                    ++mismatches;
                controls.RunOnUiThread([&] {
                    if (QThread::currentThread() != window->thread())
                        ++offUiThread;
                    // Operations inside run directly on the UI thread.
                    controls.WriteCaption(ControlId::透明标签4, value);
                });
            }
            ++finished;
        });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished == kWorkers; }, 20000));
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(offUiThread, 0);

    const app::ReportListModel* model = window->List(ControlId::超级列表框1)->Model();
    ASSERT_EQ(model->rowCount(), kWorkers * kRowsEach);
    std::vector<int> next(kWorkers, 0);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStringList parts = model->Cell(row, 1).split(':');
        ASSERT_EQ(parts.size(), 2);
        const int w = parts[0].toInt();
        EXPECT_EQ(parts[1].toInt(), next[static_cast<std::size_t>(w)]++) << "worker " << w << " out of order";
    }
}

TEST_F(WindowControlsTest, ABatchOfRowsArrivesInOneCall)
{
    app::WindowControls& controls = Controls();
    std::vector<search::Row> rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back({Gbk("类型"), "name" + std::to_string(i), "http://h/" + std::to_string(i)});
    // The test polls them while the worker writes them.
    std::atomic<int> first = -2;
    std::atomic<int> empty = -2;
    std::thread worker([&] {
        controls.AppendRow(ControlId::超级列表框1);
        first = controls.AppendRows(ControlId::超级列表框1, rows);
        empty = controls.AppendRows(ControlId::超级列表框1, {});
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return empty != -2; }, 20000));
    worker.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(empty, 10001);
    EXPECT_EQ(controls.GetCell(ControlId::超级列表框1, 10000, 2), "http://h/9999");
    EXPECT_EQ(controls.GetCell(ControlId::超级列表框1, 1, 0), Gbk("类型"));
}

TEST_F(WindowControlsTest, ShutdownReleasesABlockedWorkerAndLaterCallsDoNothing)
{
    app::WindowControls& controls = Controls();
    std::atomic<bool> returned = false;
    search::Text read = "unset";
    std::thread worker([&] {
        read = controls.ReadContent(ControlId::编辑框1);
        returned = true;
    });
    // The UI thread runs no events, so the worker stays blocked in its call.
    ASSERT_TRUE(WaitWithoutEvents([&] { return controls.WaitingCalls() == 1; }));
    EXPECT_FALSE(returned);
    controls.Shutdown();
    worker.join();
    EXPECT_TRUE(read.empty()) << "a released call has no result";

    int row = 0;
    int current = 0;
    std::thread late([&] {
        controls.WriteCaption(ControlId::透明标签2, "late");
        row = controls.AppendRow(ControlId::超级列表框3);
        current = controls.CurrentRow(ControlId::超级列表框3);
        controls.ShowMessage("late", "late");
    });
    late.join();
    EXPECT_EQ(row, -1);
    EXPECT_EQ(current, -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Label(ControlId::透明标签2)->text(), QStringLiteral("透明标签"));
    EXPECT_EQ(window->List(ControlId::超级列表框3)->model()->rowCount(), 0);
}

TEST_F(WindowControlsTest, AMessageOnTheUiThreadIsModalAndAnsweredThroughTheSeam)
{
    app::WindowControls& controls = Controls();
    QString seenText;
    QString seenTitle;
    Qt::WindowModality modality = Qt::NonModal;
    int buttons = 0;
    controls.SetMessageBoxSeam([&](QMessageBox& box) {
        seenText = box.text();
        seenTitle = box.windowTitle();
        modality = box.windowModality();
        buttons = static_cast<int>(box.buttons().size());
        EXPECT_EQ(box.parentWidget(), nullptr);
        box.button(QMessageBox::Ok)->click();
    });
    controls.ShowMessage(Gbk("请输入搜索内容"), Gbk("提示"));
    EXPECT_EQ(seenText, QStringLiteral("请输入搜索内容"));
    EXPECT_EQ(seenTitle, QStringLiteral("提示"));
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_EQ(buttons, 1);
}

TEST_F(WindowControlsTest, AWorkersMessageWaitsForItsAnswerWithoutBlockingTheWindow)
{
    app::WindowControls& controls = Controls();
    std::atomic<bool> returned = false;
    bool returnedBeforeAnswer = true;
    Qt::WindowModality modality = Qt::ApplicationModal;
    controls.SetMessageBoxSeam([&](QMessageBox& box) {
        returnedBeforeAnswer = returned;
        modality = box.windowModality();
        box.button(QMessageBox::Ok)->click();
    });
    std::thread worker([&] {
        controls.ShowMessage(Gbk("请输入搜索内容"), Gbk("提示"));
        returned = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 10000));
    worker.join();
    EXPECT_FALSE(returnedBeforeAnswer);
    EXPECT_EQ(modality, Qt::NonModal);
}

TEST_F(WindowControlsTest, ShutdownClosesAnOpenMessageAndReleasesItsWorker)
{
    app::WindowControls& controls = Controls();
    QPointer<QMessageBox> open;
    controls.SetMessageBoxSeam([&](QMessageBox& box) { open = &box; });
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        controls.ShowMessage("x", "y");
        returned = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open.isNull() && open->isVisible(); }, 10000));
    EXPECT_FALSE(returned);
    controls.Shutdown();
    worker.join();
    EXPECT_TRUE(open.isNull() || !open->isVisible());
}

TEST_F(WindowControlsTest, CopiesToTheClipboardFromAWorker)
{
    app::WindowControls& controls = Controls();
    std::atomic<bool> done = false;
    std::thread worker([&] {
        controls.CopyToClipboard(Gbk("链接 http://pan/abc"));
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("链接 http://pan/abc"));
}

} // namespace
