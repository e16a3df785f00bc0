#pragma once

namespace app {

// Names the program to Qt: application name and version (also the X11 window class, which the
// desktop entry's StartupWMClass matches) and the desktop entry's id (the Wayland app id).
// Static settings; call before the application object exists.
void SetProgramIdentity();

} // namespace app
