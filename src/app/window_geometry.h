#pragma once

#include <QPoint>
#include <QSize>

namespace app {

// The main window's size, frame and title bar included.
inline constexpr QSize kOuterSize{805, 587};
// The smallest client area that holds every control with a small margin.
inline constexpr QSize kMinimumClientSize{797, 561};

// Top-left corner of the window on a screen of the given size: the outer size centred, integer division.
QPoint CentredTopLeft(QSize screen);

// Client size that gives the window its outer size once the window system adds `decoration`
// (frame and title bar), but never smaller than the controls need.
QSize ClientSizeFor(QSize decoration);

} // namespace app
