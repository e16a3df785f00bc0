#pragma once

#include <QLoggingCategory>

namespace app {

// Off by default; QT_LOGGING_RULES="quvarin.*=true" switches them on.
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

} // namespace app
