#include "app/resources.h"

#include <QtCore/qglobal.h>

// The resource system's registration must sit outside any namespace.
static void RegisterAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace app {

void EnsureResources()
{
    static const bool registered = [] {
        RegisterAppResources();
        return true;
    }();
    (void)registered;
}

} // namespace app
