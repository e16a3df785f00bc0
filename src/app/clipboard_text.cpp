#include "app/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/control_names.h"
#include "app/display_text.h"
#include "search/copy_texts.h"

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
    return WithoutBidiControls(ToQString(search::CopiedLine(ToText(address))));
}

} // namespace app
