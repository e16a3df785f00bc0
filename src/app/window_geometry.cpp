#include "app/window_geometry.h"

#include <algorithm>

namespace app {

QPoint PlacedTopLeft(const QRect& available, QSize outer)
{
    const auto along = [](int start, int room, int size) { return start + std::max((room - size) / 2, 0); };
    return {along(available.left(), available.width(), outer.width()),
            along(available.top(), available.height(), outer.height())};
}

QSize ClientSizeFor(QSize decoration)
{
    return {std::max(kOuterSize.width() - std::max(decoration.width(), 0), kMinimumClientSize.width()),
            std::max(kOuterSize.height() - std::max(decoration.height(), 0), kMinimumClientSize.height())};
}

} // namespace app
