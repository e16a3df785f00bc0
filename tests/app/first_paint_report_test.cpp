#include <fcntl.h>
#include <unistd.h>

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/first_paint_report.h"
#include "support/qt_app/qt_application.h"

namespace {

// Catches what this process writes to stderr while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        read_ = ends[0];
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
        if (read_ >= 0)
            ::close(read_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far.
    const std::string& Text()
    {
        char buffer[4096];
        for (ssize_t n; read_ >= 0 && (n = ::read(read_, buffer, sizeof buffer)) > 0;)
            text_.append(buffer, static_cast<std::size_t>(n));
        return text_;
    }

private:
    int read_ = -1;
    int saved_ = -1;
    std::string text_;
};

long long SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(ReportFirstPaint, WritesOneLineAfterTheFirstPaintOnlyWhenAsked)
{
    apptest::EnsureApplication();
    struct Case
    {
        const char* name;
        const char* setting; // nullptr: unset
        bool reports;
    };
    for (const Case& c :
         {Case{"asked", "1", true}, Case{"not asked", nullptr, false}, Case{"other value", "0", false}}) {
        SCOPED_TRACE(c.name);
        if (c.setting != nullptr)
            ::setenv("QUVARIN_REPORT_FIRST_PAINT", c.setting, 1);
        else
            ::unsetenv("QUVARIN_REPORT_FIRST_PAINT");
        StderrCapture captured;
        QWidget window;
        window.resize(200, 100);
        app::ReportFirstPaint(window);
        const long long before = SteadyNs();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto line = [&] { return captured.Text().find("first-paint ") != std::string::npos; };
        // A paint now, and the queued work it leaves behind, done before looking.
        const auto paintAgain = [&] {
            window.repaint();
            QCoreApplication::processEvents();
        };
        if (c.reports) {
            ASSERT_TRUE(QTest::qWaitFor(line, 10000));
            const std::string text = captured.Text();
            const long long reported = std::atoll(text.c_str() + text.find("first-paint ") + 12);
            EXPECT_GE(reported, before);
            EXPECT_LE(reported, SteadyNs());
            paintAgain();
            const std::string after = captured.Text();
            EXPECT_EQ(after.find("first-paint ", after.find("first-paint ") + 1), std::string::npos) << "once only";
        } else {
            paintAgain();
            EXPECT_FALSE(line());
        }
    }
    ::unsetenv("QUVARIN_REPORT_FIRST_PAINT");
}

} // namespace
