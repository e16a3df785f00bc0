#include <cstdlib>

#include "app/skin_wiring.h"
#include "app/startup.h"
#include "module/skin.h"

namespace {

// Stands in for the search logic until it is wired in: attaches the skin, ignores every event.
class IdleHandlers : public search::EventHandlers
{
public:
    explicit IdleHandlers(app::ProgramState& state) : state_(state) {}

    void OnMainWindowCreated() override { state_.AttachSkin(); }
    void OnSearchClicked() override {}
    void OnHotKeywordChosen() override {}
    void OnHitChosen() override {}
    void OnLinkChosen() override {}
    void OnJumpAddressChanged() override {}
    void OnClosing() override {}

private:
    app::ProgramState& state_;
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
    module::Skin skin;
    app::ProgramParts parts;
    parts.hooks = app::SkinStartupHooks(skin);
    parts.invitationAddress = InvitationAddress();
    parts.makeHandlers = [](search::Controls&, app::ProgramState& state) {
        return std::make_unique<IdleHandlers>(state);
    };
    return app::RunProgram(argc, argv, parts);
}
