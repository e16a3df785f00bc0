#include "app/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/display_text.h"

namespace app {

void PutOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return;
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

QString AddressForCopy(const QString& address)
{
    QString result = WithoutBidiControls(address);
    result.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return result;
}

} // namespace app
