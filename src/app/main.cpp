#include "app/command_line.h"
#include "app/network_log.h"
#include "app/program_identity.h"
#include "app/skin_wiring.h"
#include "app/startup.h"
#include "module/skin.h"
#include "search/search_client.h"
#include "search/settings.h"
#include "text/codepage.h"
#include "web/curl_global.h"
#include "web/failure_report.h"

int main(int argc, char** argv)
{
    app::SetProgramIdentity();
    // The window takes no arguments: any argument is answered (or refused) without opening it.
    if (argc > 1)
        return app::AnswerCommandLine(argc, argv);

    // Before any thread exists: libcurl's global set-up is not thread-safe.
    web::CurlGlobal curl;
    // Network failures go to the quvarin.network logging category until main returns.
    const web::FailureSinkInstallation networkLog(&app::LogNetworkFailure);
    const search::Settings settings = search::Settings::FromEnvironment();

    module::Skin skin;
    app::ProgramParts parts;
    parts.hooks = app::SkinStartupHooks(skin);
    parts.invitationAddress = QUrl(QString::fromStdU16String(text::GbkToUtf16(settings.inviteUrl)));
    parts.makeHandlers = [&settings](search::Controls& controls, app::ProgramState& state) {
        return std::make_unique<search::SearchClient>(controls, settings, state.CounterPageText,
                                                      [&state] { state.AttachSkin(); });
    };
    return app::RunProgram(argc, argv, parts);
}
