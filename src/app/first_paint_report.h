#pragma once

class QWidget;

namespace app {

// With QUVARIN_REPORT_FIRST_PAINT=1 in the environment, writes one line "first-paint <ns>" with
// the steady clock to stderr once `window` has first painted; otherwise does nothing. The
// start-up benchmark reads the line, from the program and from the bare Qt window alike.
void ReportFirstPaint(QWidget& window);

} // namespace app
