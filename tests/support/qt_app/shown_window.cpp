#include "support/qt_app/shown_window.h"

#include <QTest>

#include "support/qt_app/qt_application.h"

namespace apptest {

void ShownWindowTest::SetUp()
{
    EnsureApplication();
    window = std::make_unique<app::MainWindow>(QUrl());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

} // namespace apptest
