#pragma once

#include "app/startup.h"
#include "text/text.h"

namespace module {
class Skin;
}

namespace app {

// The skin data carried in the program (":/skin/skin.she"); empty when it is missing.
text::Bytes SkinBlob();

// Start-up hooks that drive `skin`, which must outlive the run. Attaching styles the whole
// application, so the message box shares the window's look.
StartupHooks SkinStartupHooks(module::Skin& skin);

} // namespace app
