#include "app/command_line.h"
#include "app/installed_program.h"
#include "app/program_identity.h"
#include "search/search_client.h"

int main(int argc, char** argv)
{
    app::SetProgramIdentity();
    // The window takes no arguments: any argument is answered (or refused) without opening it.
    if (argc > 1)
        return app::AnswerCommandLine(argc, argv);

    return app::RunInstalledProgram(
        argc, argv, [](search::Controls& controls, app::ProgramState& state, const search::Settings& settings) {
            return std::make_unique<search::SearchClient>(controls, settings, state.CounterPageText,
                                                          [&state] { state.AttachSkin(); });
        });
}
