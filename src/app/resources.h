#pragma once

namespace app {

// Registers the resources carried in the program (the invitation picture, the skin data);
// needed once before the first use, because they live in a static library.
void EnsureResources();

} // namespace app
