#include "app/window_geometry.h"

#include <algorithm>

namespace app {

QPoint CentredTopLeft(QSize screen)
{
    return {(screen.width() - kOuterSize.width()) / 2, (screen.height() - kOuterSize.height()) / 2};
}

QSize ClientSizeFor(QSize decoration)
{
    return {std::max(kOuterSize.width() - std::max(decoration.width(), 0), kMinimumClientSize.width()),
            std::max(kOuterSize.height() - std::max(decoration.height(), 0), kMinimumClientSize.height())};
}

} // namespace app
