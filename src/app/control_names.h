#pragma once

#include <QString>

#include "search/controls.h"

namespace app {

// The window-data name of a control, also its Qt object name.
QString ControlName(search::ControlId id);

QString ToQString(const text::Text& value);
text::Text ToText(const QString& value);

} // namespace app
