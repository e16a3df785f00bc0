#include "app/installed_program.h"

#include "app/network_log.h"
#include "app/skin_wiring.h"
#include "module/skin.h"
#include "search/heap_release.h"
#include "text/codepage.h"
#include "web/curl_global.h"
#include "web/failure_report.h"

namespace app {

int RunInstalledProgram(int& argc, char** argv, const SearchHandlersFactory& makeHandlers)
{
    // Before any thread exists: the arena limit holds only for threads started after it, and
    // libcurl's global set-up is not thread-safe.
    search::UseOneHeapArena();
    const web::CurlGlobal curl;
    // Network failures go to the quvarin.network logging category until the window is gone.
    const web::FailureSinkInstallation networkLog(&LogNetworkFailure);
    const search::Settings settings = search::Settings::FromEnvironment();

    module::Skin skin;
    ProgramParts parts;
    parts.hooks = SkinStartupHooks(skin);
    parts.invitationAddress = QUrl(QString::fromStdU16String(text::GbkToUtf16(settings.inviteUrl)));
    parts.makeHandlers = [&makeHandlers, &settings](search::Controls& controls, ProgramState& state) {
        return makeHandlers(controls, state, settings);
    };
    return RunProgram(argc, argv, parts);
}

} // namespace app
