#include "app/control_names.h"

#include "search/control_table.h"
#include "text/codepage.h"

namespace app {

using search::ControlId;

QString ControlName(ControlId id)
{
    const std::string_view name = search::Spec(id).name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString ToQString(const text::Text& value)
{
    return QString::fromStdU16String(text::GbkToUtf16(value));
}

text::Text ToText(const QString& value)
{
    return text::Utf16ToGbk(value.toStdU16String());
}

} // namespace app
