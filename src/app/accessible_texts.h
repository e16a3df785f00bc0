#pragma once

#include <QString>

namespace search {
enum class ControlId;
}

namespace app {

// What a screen reader says of a control: its name and what it is for, in the window's language.
struct AccessibleTexts
{
    QString name;
    QString description;
};

AccessibleTexts AccessibleTextsOf(search::ControlId id);

// The accessible name of a label that shows `caption`: what the label is, then what it says.
QString LabelAccessibleName(search::ControlId id, const QString& caption);

} // namespace app
