#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/chinese_support.h"
#include "app/skin_wiring.h"
#include "app/startup.h"
#include "app/window_controls.h"
#include "module/skin.h"
#include "support/fake_controls/no_op_handlers.h"
#include "support/texts/texts.h"

namespace {

using search::ControlId;
using Steps = std::vector<std::string>;

int argc = 1;
char name[] = "quvarin-startup-test";
char* argv[] = {name, nullptr};

void CloseTheWindowSoon()
{
    QTimer::singleShot(0, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            widget->close();
    });
}

bool AnyWindowVisible()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            return true;
    }
    return false;
}

// Handlers that note the events in the shared step list.
class StepHandlers : public support::NoOpHandlers
{
public:
    StepHandlers(Steps& steps, app::ProgramState& state) : steps_(steps), state_(state) {}
    ~StepHandlers() override { steps_.push_back("handlers gone"); }

    void OnMainWindowCreated() override
    {
        steps_.push_back(AnyWindowVisible() ? "created, window shown" : "created");
        state_.CounterPageText = "counter page";
        state_.AttachSkin();
        CloseTheWindowSoon();
    }
    void OnClosing() override { steps_.push_back("closing"); }

private:
    Steps& steps_;
    app::ProgramState& state_;
};

TEST(RunProgram, RunsTheStepsInOrderAndExitsWithZero)
{
    Steps steps;
    app::ProgramParts parts;
    parts.hooks.SkinCreateHook = [&] { steps.push_back(QApplication::instance() ? "skin create" : "no runtime"); };
    parts.hooks.SkinLoadHook = [&] { steps.push_back(AnyWindowVisible() ? "skin load late" : "skin load"); };
    parts.hooks.SkinAttachHook = [&](QWidget& window) {
        steps.push_back("attach to " + window.windowTitle().toStdString());
    };
    parts.hooks.SkinReleaseHook = [&] { steps.push_back("skin release"); };
    parts.makeHandlers = [&](search::Controls&, app::ProgramState& state) {
        steps.push_back(state.CounterPageText.empty() ? "handlers" : "handlers, counter page set");
        return std::make_unique<StepHandlers>(steps, state);
    };

    EXPECT_EQ(app::RunProgram(argc, argv, parts), 0);
    EXPECT_EQ(steps, (Steps{"skin create", "skin load", "handlers", "created", "attach to Quvarin采集器————1.0版",
                            "closing", "handlers gone", "skin release"}));
}

TEST(RunProgram, RunsWithEveryHookLeftEmpty)
{
    app::ProgramParts parts;
    bool made = false;
    parts.makeHandlers = [&](search::Controls&, app::ProgramState& state) -> std::unique_ptr<search::EventHandlers> {
        made = true;
        state.AttachSkin(); // an empty attach hook does nothing
        CloseTheWindowSoon();
        return nullptr;
    };
    EXPECT_EQ(app::RunProgram(argc, argv, parts), 0);
    EXPECT_TRUE(made);
}

// Notes the style sheet in force once the window-created handler has attached the skin.
class SkinCheckHandlers : public support::NoOpHandlers
{
public:
    SkinCheckHandlers(app::ProgramState& state, QString& styleSheet) : state_(state), styleSheet_(styleSheet) {}

    void OnMainWindowCreated() override
    {
        state_.AttachSkin();
        styleSheet_ = qApp->styleSheet();
        CloseTheWindowSoon();
    }

private:
    app::ProgramState& state_;
    QString& styleSheet_;
};

TEST(RunProgram, AttachesTheSkinCarriedInTheProgram)
{
    // Without a loadable skin library the skin step styles the window from the skin data.
    module::Skin skin;
    QString styleSheet;
    app::ProgramParts parts;
    parts.hooks = app::SkinStartupHooks(skin);
    parts.makeHandlers = [&](search::Controls&, app::ProgramState& state) {
        EXPECT_NE(skin.SkinModule(), nullptr) << "created at start-up";
        return std::make_unique<SkinCheckHandlers>(state, styleSheet);
    };
    EXPECT_EQ(app::RunProgram(argc, argv, parts), 0);
    const search::Bytes blob = app::SkinBlob();
    ASSERT_GT(blob.size(), 4u);
    EXPECT_EQ(styleSheet, QString::fromUtf8(reinterpret_cast<const char*>(blob.data()) + 4,
                                            static_cast<qsizetype>(blob.size()) - 4));
    EXPECT_EQ(skin.SkinModule(), nullptr) << "released at exit";
}

// A worker that keeps calling into the window; it is blocked in a call when the window closes.
class BlockedWorkerHandlers : public support::NoOpHandlers
{
public:
    struct Outcome
    {
        bool blockedAtClose = false;
        bool joined = false;
        int closings = 0;
        search::Text lastRead = "unset";
    };

    BlockedWorkerHandlers(search::Controls& controls, Outcome& outcome, bool quitWithoutClosing = false)
        : controls_(controls), impl_(dynamic_cast<app::WindowControls&>(controls)), outcome_(outcome),
          quitWithoutClosing_(quitWithoutClosing)
    {
    }
    ~BlockedWorkerHandlers() override
    {
        if (worker_.joinable())
            worker_.join();
        outcome_.joined = true;
        outcome_.lastRead = lastRead_;
    }

    void OnMainWindowCreated() override
    {
        worker_ = std::thread([this] {
            while (!stop_)
                lastRead_ = controls_.ReadContent(ControlId::编辑框1);
        });
        if (quitWithoutClosing_)
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        else
            CloseTheWindowSoon();
    }
    void OnClosing() override
    {
        // The UI thread runs no events here, so the worker's next call stays blocked.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (impl_.WaitingCalls() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        outcome_.blockedAtClose = impl_.WaitingCalls() == 1;
        ++outcome_.closings;
        stop_ = true;
    }

private:
    search::Controls& controls_;
    app::WindowControls& impl_;
    Outcome& outcome_;
    bool quitWithoutClosing_;
    std::atomic<bool> stop_ = false;
    search::Text lastRead_;
    std::thread worker_;
};

TEST(RunProgram, ExitsCleanlyWhileAWorkerIsBlockedInAWindowCall)
{
    BlockedWorkerHandlers::Outcome outcome;
    app::ProgramParts parts;
    parts.makeHandlers = [&](search::Controls& controls, app::ProgramState&) {
        return std::make_unique<BlockedWorkerHandlers>(controls, outcome);
    };
    EXPECT_EQ(app::RunProgram(argc, argv, parts), 0);
    EXPECT_TRUE(outcome.blockedAtClose) << "the worker was waiting on the UI thread when the window closed";
    EXPECT_TRUE(outcome.joined);
    EXPECT_TRUE(outcome.lastRead.empty()) << "the released call has no result";
    EXPECT_EQ(outcome.closings, 1);
}

TEST(RunProgram, ReleasesWorkersAlsoWhenTheLoopEndsWithoutAClose)
{
    BlockedWorkerHandlers::Outcome outcome;
    app::ProgramParts parts;
    parts.makeHandlers = [&](search::Controls& controls, app::ProgramState&) {
        return std::make_unique<BlockedWorkerHandlers>(controls, outcome, true);
    };
    EXPECT_EQ(app::RunProgram(argc, argv, parts), 0);
    EXPECT_EQ(outcome.closings, 1);
    EXPECT_TRUE(outcome.blockedAtClose);
    EXPECT_TRUE(outcome.joined);
}

TEST(ExitCleanup, FreesTheCounterPageAndReleasesTheSkin)
{
    struct Case
    {
        const char* name;
        search::Text counterPage;
        bool releaseHook;
    };
    const Case cases[] = {
        {"page fetched, skin present", "page", true},
        {"no page fetched", "", true},
        {"no skin subsystem", "page", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ProgramState state;
        state.CounterPageText = c.counterPage;
        app::StartupHooks hooks;
        int released = 0;
        if (c.releaseHook)
            hooks.SkinReleaseHook = [&] { ++released; };
        app::ExitCleanup(state, hooks);
        EXPECT_TRUE(state.CounterPageText.empty());
        EXPECT_EQ(released, c.releaseHook ? 1 : 0);
    }
}

} // namespace

// What the program shows of Qt's own texts, read once the window exists.
struct QtTexts
{
    QString okButton;
    int boxWidth = 0;
    int captionWidth = 0;
    QStringList editMenu;
};

class QtTextHandlers : public support::NoOpHandlers
{
public:
    QtTextHandlers(search::Controls& controls, QtTexts& seen)
        : impl_(dynamic_cast<app::WindowControls&>(controls)), seen_(seen)
    {
    }

    void OnMainWindowCreated() override
    {
        impl_.SetMessageBoxSeam([this](QMessageBox& box) {
            box.adjustSize();
            seen_.okButton = box.button(QMessageBox::Ok)->text();
            seen_.boxWidth = box.width();
            QFont title = box.font();
            title.setBold(true);
            seen_.captionWidth = QFontMetrics(title).horizontalAdvance(box.windowTitle());
            box.button(QMessageBox::Ok)->click();
        });
        impl_.ShowMessage(support::Gbk("请输入搜索内容"), support::Gbk("提示"));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* edit = widget->findChild<QLineEdit*>(QStringLiteral("编辑框1"))) {
                const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
                for (const QAction* action : menu->actions())
                    seen_.editMenu << action->text();
            }
        }
        CloseTheWindowSoon();
    }

private:
    app::WindowControls& impl_;
    QtTexts& seen_;
};

TEST(RunProgram, QtsOwnTextsAreChineseAndTheEmptyBoxPromptShowsItsCaption)
{
    QtTexts seen;
    app::ProgramParts parts;
    parts.makeHandlers = [&](search::Controls& controls, app::ProgramState&) {
        return std::make_unique<QtTextHandlers>(controls, seen);
    };
    EXPECT_EQ(app::RunProgram(argc, argv, parts), 0);
    EXPECT_EQ(seen.okButton, QStringLiteral("确定"));
    // The title bar holds the caption beside the window system's icon and buttons.
    EXPECT_GE(seen.boxWidth, seen.captionWidth + 150);
    EXPECT_TRUE(seen.editMenu.filter(QStringLiteral("复制")).size() == 1) << seen.editMenu.join(u'|').toStdString();
    EXPECT_TRUE(seen.editMenu.filter(QStringLiteral("粘贴")).size() == 1);
    EXPECT_TRUE(seen.editMenu.filter(QStringLiteral("Copy")).isEmpty());
}

// Warnings of quvarin.window during one run of the program.
QStringList windowWarnings;

void NoteWindowWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && context.category != nullptr && QLatin1String(context.category) == "quvarin.window")
        windowWarnings << message;
}

TEST(RunProgram, WarnsAtStartWhenNoFontDrawsChineseNamingTheFontPackage)
{
    windowWarnings.clear();
    bool chineseFont = true;
    app::ProgramParts parts;
    parts.makeHandlers = [&](search::Controls&, app::ProgramState&) -> std::unique_ptr<search::EventHandlers> {
        chineseFont = app::HasChineseFont();
        CloseTheWindowSoon();
        return nullptr;
    };
    // Its run with a font set of no Chinese face (tests/app/fonts) has only one variable to set.
    char platformOption[] = "-platform";
    char platform[] = "offscreen";
    char* offscreenArgv[] = {name, platformOption, platform, nullptr};
    int offscreenArgc = 3;
    const QtMessageHandler previous = qInstallMessageHandler(NoteWindowWarning);
    EXPECT_EQ(app::RunProgram(offscreenArgc, offscreenArgv, parts), 0);
    qInstallMessageHandler(previous);
    if (qEnvironmentVariable("FONTCONFIG_FILE").endsWith(QLatin1String("no-chinese.conf"))) {
        EXPECT_FALSE(chineseFont);
    }
    const QStringList naming = windowWarnings.filter(QLatin1String(app::kChineseFontPackage));
    EXPECT_EQ(naming.size(), chineseFont ? 0 : 1) << windowWarnings.join(u'\n').toStdString();
}
