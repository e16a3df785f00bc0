#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/window_controls.h"
#include "support/qt_app/qt_application.h"

namespace {

using search::ControlId;

std::vector<std::string>* recorded = nullptr;

void Record(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (recorded != nullptr)
        recorded->push_back(std::string(context.category) + " " + message.toStdString());
}

// Collects every message logged while it lives and restores the default filter rules after.
class LogRecorder
{
public:
    LogRecorder() : previous_(qInstallMessageHandler(Record)) { recorded = &messages; }
    ~LogRecorder()
    {
        recorded = nullptr;
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<std::string> messages;

private:
    QtMessageHandler previous_;
};

TEST(WindowLog, RowsLandingInAListAreLoggedOnlyWhenTheCategoryIsOn)
{
    apptest::EnsureApplication();
    app::MainWindow window{QUrl()};
    app::WindowControls& controls = window.ControlsImpl();
    LogRecorder log;

    controls.AppendRows(ControlId::超级列表框1, {{"a"}, {"b"}});
    EXPECT_TRUE(log.messages.empty()) << "off by default: " << log.messages.front();

    QLoggingCategory::setFilterRules(QStringLiteral("quvarin.*=true"));
    controls.AppendRows(ControlId::超级列表框1, {{"a"}, {"b"}, {"c"}});
    controls.AppendRows(ControlId::超级列表框2, {{"link"}});
    EXPECT_EQ(log.messages,
              (std::vector<std::string>{"quvarin.window 超级列表框1: 3 rows", "quvarin.window 超级列表框2: 1 rows"}));
}

} // namespace
