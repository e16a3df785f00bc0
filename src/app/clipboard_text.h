#pragma once

#include <QString>

namespace app {

// Puts `text` on the clipboard and, where the window system has one (X11), the primary selection,
// so a middle click pastes it too.
void PutOnClipboard(const QString& text);

// An address as it is copied: one line, without the C0 controls, DEL and the bidirectional controls.
QString AddressForCopy(const QString& address);

} // namespace app
