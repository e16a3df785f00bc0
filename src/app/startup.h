#pragma once

#include <QUrl>

#include <functional>
#include <memory>

#include "search/controls.h"
#include "search/event_handlers.h"
#include "text/text.h"

class QWidget;

namespace app {

// Where the skin subsystem plugs into start-up and exit. A hook left empty does nothing.
struct StartupHooks
{
    std::function<void()> SkinCreateHook;                // creates the empty skin module
    std::function<void()> SkinLoadHook;                  // loads the skin library; its outcome is not examined
    std::function<void()> SkinReleaseHook;               // destroys the skin module, from ExitCleanup
    std::function<void(QWidget& window)> SkinAttachHook; // styles the created main window
};

// The program-wide state, owned by RunProgram for the whole run.
struct ProgramState
{
    text::Text CounterPageText;
    // Runs the skin attach hook on the main window; for the window-created handler.
    std::function<void()> AttachSkin;
};

using HandlersFactory =
    std::function<std::unique_ptr<search::EventHandlers>(search::Controls& controls, ProgramState& state)>;

struct ProgramParts
{
    StartupHooks hooks;
    QUrl invitationAddress;
    HandlersFactory makeHandlers;
};

void RunHook(const std::function<void()>& hook);

// Frees the counter page and runs the skin release hook.
void ExitCleanup(ProgramState& state, const StartupHooks& hooks);

// Start-up, the message loop until the main window closes, and exit; returns the exit code (0).
int RunProgram(int& argc, char** argv, const ProgramParts& parts);

} // namespace app
