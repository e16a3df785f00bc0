#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/ui_thread_calls.h"
#include "support/qt_app/qt_application.h"

namespace {

using apptest::WaitWithoutEvents;

class UiThreadCallsTest : public testing::Test
{
protected:
    void SetUp() override { apptest::EnsureApplication(); }
};

TEST_F(UiThreadCallsTest, OnTheUiThreadWorkRunsAtOnce)
{
    app::UiThreadCalls calls;
    EXPECT_TRUE(calls.OnUiThread());
    bool ran = false;
    EXPECT_TRUE(calls.Run([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(calls.Waiting(), 0);
}

TEST_F(UiThreadCallsTest, AWorkersCallRunsOnTheUiThreadAndReturnsWhenDone)
{
    app::UiThreadCalls calls;
    QThread* const uiThread = QThread::currentThread();
    std::atomic<bool> returned = false;
    bool onUiThread = false;
    bool ranToEnd = false;
    bool sawOnUiThread = true;
    std::thread worker([&] {
        sawOnUiThread = calls.OnUiThread();
        ranToEnd = calls.Run([&] { onUiThread = QThread::currentThread() == uiThread; });
        returned = true;
    });
    ASSERT_TRUE(WaitWithoutEvents([&] { return calls.Waiting() == 1; }));
    EXPECT_FALSE(returned) << "the worker waits while the UI thread runs no events";
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 10000));
    worker.join();
    EXPECT_FALSE(sawOnUiThread);
    EXPECT_TRUE(onUiThread);
    EXPECT_TRUE(ranToEnd);
    EXPECT_EQ(calls.Waiting(), 0);
}

TEST_F(UiThreadCallsTest, CloseReleasesAPendingCallWhichThenNeverRuns)
{
    app::UiThreadCalls calls;
    std::atomic<bool> ran = false;
    bool result = true;
    std::thread worker([&] { result = calls.Run([&] { ran = true; }); });
    ASSERT_TRUE(WaitWithoutEvents([&] { return calls.Waiting() == 1; }));
    EXPECT_TRUE(calls.Close());
    EXPECT_FALSE(calls.Close()) << "only the first close counts";
    worker.join();
    EXPECT_FALSE(result);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran) << "the posted call is dropped once its caller has left";

    std::thread late([&] { result = calls.Run([&] { ran = true; }); });
    late.join();
    EXPECT_FALSE(result);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(calls.IsClosed());
}

// The window closes with a worker's call still queued and runs its events at once, while the
// released worker may still be reading how its call ended (a data race under ThreadSanitizer when
// the worker read the outcome outside the lock).
TEST_F(UiThreadCallsTest, AQueuedCallDroppedAtCloseIsLeftAloneByTheUiThread)
{
    app::UiThreadCalls calls;
    std::atomic<bool> ran = false;
    std::atomic<int> result = -1;
    std::thread worker([&] { result = calls.Run([&] { ran = true; }) ? 1 : 0; });
    ASSERT_TRUE(WaitWithoutEvents([&] { return calls.Waiting() == 1; }));
    EXPECT_TRUE(calls.Close());
    QCoreApplication::processEvents();
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(ran);
}

TEST_F(UiThreadCallsTest, ACallThatClosesWhileRunningStillFinishesBeforeItsWorkerGoesOn)
{
    app::UiThreadCalls calls;
    int written = 0;
    bool result = false;
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        // The work touches the worker's own variable after the close; the worker must still be waiting.
        result = calls.Run([&] {
            calls.Close();
            written = 42;
        });
        returned = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 10000));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(written, 42);
}

TEST_F(UiThreadCallsTest, ADetachedCallEndsWhenItsFinishRunsOrAtClose)
{
    struct Case
    {
        const char* name;
        bool finish; // the work calls its finish callback later; otherwise the calls close
    };
    for (const Case& c : {Case{"finished", true}, Case{"closed", false}}) {
        SCOPED_TRACE(c.name);
        app::UiThreadCalls calls;
        std::function<void()> finishLater;
        std::atomic<bool> started = false;
        std::atomic<bool> returned = false;
        std::thread worker([&] {
            calls.RunDetached([&](std::function<void()> finish) {
                finishLater = std::move(finish);
                started = true;
            });
            returned = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
        EXPECT_FALSE(returned) << "started is not finished";
        if (c.finish)
            finishLater();
        else
            calls.Close();
        ASSERT_TRUE(WaitWithoutEvents([&] { return returned.load(); }));
        worker.join();
        if (!c.finish)
            finishLater(); // a late finish after the worker left does no harm
    }
}

} // namespace
