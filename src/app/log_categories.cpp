#include "app/log_categories.h"

namespace app {

Q_LOGGING_CATEGORY(lcNetwork, "quvarin.network", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "quvarin.window", QtWarningMsg)

} // namespace app
