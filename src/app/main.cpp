#include <cstdlib>

#include "app/startup.h"

namespace {

// Stands in for the search logic until it is wired in: every event is ignored.
class IdleHandlers : public search::EventHandlers
{
public:
    void OnMainWindowCreated() override {}
    void OnSearchClicked() override {}
    void OnHotKeywordChosen() override {}
    void OnHitChosen() override {}
    void OnLinkChosen() override {}
    void OnJumpAddressChanged() override {}
    void OnClosing() override {}
};

QUrl InvitationAddress()
{
    if (const char* value = std::getenv("QUVARIN_INVITE_URL"); value != nullptr && *value != '\0')
        return QUrl(QString::fromUtf8(value));
    return QUrl(QStringLiteral("http://127.0.0.1:8480/invite"));
}

} // namespace

int main(int argc, char** argv)
{
    app::ProgramParts parts;
    parts.invitationAddress = InvitationAddress();
    parts.makeHandlers = [](search::Controls&, app::ProgramState&) { return std::make_unique<IdleHandlers>(); };
    return app::RunProgram(argc, argv, parts);
}
