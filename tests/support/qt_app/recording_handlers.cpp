#include "support/qt_app/recording_handlers.h"

namespace apptest {

void RecordingHandlers::Note(const std::string& name)
{
    events.push_back(name);
    if (onEvent)
        onEvent(name);
}

} // namespace apptest
