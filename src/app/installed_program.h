#pragma once

#include <functional>
#include <memory>

#include "app/startup.h"
#include "search/settings.h"

namespace app {

using SearchHandlersFactory = std::function<std::unique_ptr<search::EventHandlers>(
    search::Controls& controls, ProgramState& state, const search::Settings& settings)>;

// Runs the window as the installed program does: libcurl set up before any thread, network
// failures logged, the settings read from the environment once, the skin loaded and attached.
// `makeHandlers` gets the settings; the program identity is the caller's to set first.
int RunInstalledProgram(int& argc, char** argv, const SearchHandlersFactory& makeHandlers);

} // namespace app
