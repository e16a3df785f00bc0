#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace app {

// The main window's size, frame and title bar included.
inline constexpr QSize kOuterSize{805, 587};
// The smallest client area that holds every control with a small margin.
inline constexpr QSize kMinimumClientSize{797, 561};

// Top-left corner of a window of `outer` size (frame included) centred within `available` (the
// screen less its panels), integer division. Along a side where the window does not fit, it starts
// at the area's edge, so its title bar and search box stay on the screen.
QPoint PlacedTopLeft(const QRect& available, QSize outer = kOuterSize);

// Client size that gives the window its outer size once the window system adds `decoration`
// (frame and title bar), but never smaller than the controls need.
QSize ClientSizeFor(QSize decoration);

} // namespace app
