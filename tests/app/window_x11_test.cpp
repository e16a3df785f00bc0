// The real window on an X server (a private Xvfb, started by with_xvfb.sh): what only X11 has.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/window_controls.h"
#include "search/controls.h"
#include "support/qt_app/qt_application.h"
#include "support/texts/texts.h"

namespace {

using search::ControlId;

TEST(WindowOnX11, ACopyAlsoFillsThePrimarySelection)
{
    apptest::EnsureApplication();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    app::MainWindow window{QUrl()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case
    {
        const char* name;
        const char* copied;
        void (*copy)(search::Controls& controls, const char* text);
    };
    const Case cases[] = {
        {"a copy", "https://pan.test/s/1",
         [](search::Controls& controls, const char* text) { controls.CopyToClipboard(support::Gbk(text)); }},
        {"an address no browser opens", "https://pan.example.com@127.0.0.1/phish",
         [](search::Controls& controls, const char* text) { controls.OpenInBrowser(support::Gbk(text)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->setText(QStringLiteral("before"), QClipboard::Selection);
        c.copy(window.Controls(), c.copied);
        EXPECT_EQ(clipboard->text(QClipboard::Clipboard), QString::fromUtf8(c.copied));
        EXPECT_EQ(clipboard->text(QClipboard::Selection), QString::fromUtf8(c.copied));
    }
}

} // namespace
