#pragma once

#include <QString>

namespace app {

// Puts `text` on the clipboard and, where the window system has one (X11), the primary selection,
// so a middle click pastes it too.
void PutOnClipboard(const QString& text);

// An address as it is copied: one line as every copied link is, and without bidirectional controls.
QString AddressForCopy(const QString& address);

} // namespace app
