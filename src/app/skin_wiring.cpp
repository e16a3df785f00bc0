#include "app/skin_wiring.h"

#include <QApplication>
#include <QFile>

#include "app/resources.h"
#include "module/skin.h"

namespace app {

text::Bytes SkinBlob()
{
    EnsureResources();
    QFile file(QStringLiteral(":/skin/skin.she"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return text::Bytes(data.begin(), data.end());
}

StartupHooks SkinStartupHooks(module::Skin& skin)
{
    StartupHooks hooks;
    hooks.SkinCreateHook = [&skin] { skin.SkinCreateHook(); };
    hooks.SkinLoadHook = [&skin] { skin.SkinLoadHook(); };
    hooks.SkinReleaseHook = [&skin] { skin.SkinReleaseHook(); };
    hooks.SkinAttachHook = [&skin](QWidget&) {
        skin.SkinAttachHook(SkinBlob(), [](std::string_view styleSheet) {
            qApp->setStyleSheet(QString::fromUtf8(styleSheet.data(), static_cast<qsizetype>(styleSheet.size())));
        });
    };
    return hooks;
}

} // namespace app
