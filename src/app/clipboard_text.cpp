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
    // The rule of search::CopiedLine, on the QString: no GB18030 character holds a byte below 0x20.
    QString copied = WithoutBidiControls(address);
    copied.removeIf([](QChar c) { return c.unicode() < 0x20; });
    return copied;
}

} // namespace app
