#pragma once

class QWidget;

namespace bench {

// Shows `window` and runs the event loop until the window system has exposed it, so that what a
// benchmark measures next is painted for real. Throws std::runtime_error after 10 s.
void ShowUntilExposed(QWidget& window);

} // namespace bench
