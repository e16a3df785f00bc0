#include "app/startup.h"

#include <QApplication>

#include "app/chinese_support.h"
#include "app/first_paint_report.h"
#include "app/main_window.h"
#include "app/quit_signals.h"

namespace app {

namespace {

// Runs ExitCleanup when the program leaves RunProgram, however it leaves.
class ExitCleanupGuard
{
public:
    ExitCleanupGuard(ProgramState& state, const StartupHooks& hooks) : state_(state), hooks_(hooks) {}
    ~ExitCleanupGuard() { ExitCleanup(state_, hooks_); }
    ExitCleanupGuard(const ExitCleanupGuard&) = delete;
    ExitCleanupGuard& operator=(const ExitCleanupGuard&) = delete;

private:
    ProgramState& state_;
    const StartupHooks& hooks_;
};

} // namespace

void RunHook(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

void ExitCleanup(ProgramState& state, const StartupHooks& hooks)
{
    if (!state.CounterPageText.empty())
        text::Text().swap(state.CounterPageText);
    RunHook(hooks.SkinReleaseHook);
}

int RunProgram(int& argc, char** argv, const ProgramParts& parts)
{
    // 1. Runtime support.
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    const std::unique_ptr<QTranslator> qtTexts = InstallQtChineseTexts();
    WarnWithoutChineseFont();

    // 2. Program-wide state.
    ProgramState state;
    RunHook(parts.hooks.SkinCreateHook);

    // 3. Clean-up at exit.
    ExitCleanupGuard cleanup(state, parts.hooks);

    // 4. Skin library.
    RunHook(parts.hooks.SkinLoadHook);

    // 5. The main window; its creation-complete event runs before it is first shown.
    MainWindow window(parts.invitationAddress);
    state.AttachSkin = [&window, &parts] {
        if (parts.hooks.SkinAttachHook)
            parts.hooks.SkinAttachHook(window);
    };
    // Declared after the window: the handlers (and the workers they own) go before the controls.
    std::unique_ptr<search::EventHandlers> handlers;
    if (parts.makeHandlers)
        handlers = parts.makeHandlers(window.Controls(), state);
    if (handlers)
        window.Bind(*handlers);
    // A termination request closes the window like the user would, so the exit stays clean.
    const QuitSignals quitSignals(window);
    window.NotifyCreated();
    ReportFirstPaint(window);
    window.show();

    // 6. Message loop until the window is closed.
    QApplication::exec();
    // Also when the loop ended without the window being closed: workers must not wait on it.
    window.BeginClosing();

    // 7. Exit code.
    return 0;
}

} // namespace app
