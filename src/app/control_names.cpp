#include "app/control_names.h"

#include "text/codepage.h"

namespace app {

using search::ControlId;

QString ControlName(ControlId id)
{
    switch (id) {
    case ControlId::图片框2:
        return QStringLiteral("图片框2");
    case ControlId::透明标签4:
        return QStringLiteral("透明标签4");
    case ControlId::透明标签3:
        return QStringLiteral("透明标签3");
    case ControlId::超级列表框3:
        return QStringLiteral("超级列表框3");
    case ControlId::透明标签2:
        return QStringLiteral("透明标签2");
    case ControlId::透明标签1:
        return QStringLiteral("透明标签1");
    case ControlId::超级列表框2:
        return QStringLiteral("超级列表框2");
    case ControlId::透明2:
        return QStringLiteral("透明2");
    case ControlId::图片框1:
        return QStringLiteral("图片框1");
    case ControlId::透明1:
        return QStringLiteral("透明1");
    case ControlId::按钮1:
        return QStringLiteral("按钮1");
    case ControlId::编辑框1:
        return QStringLiteral("编辑框1");
    case ControlId::跳转地址:
        return QStringLiteral("跳转地址");
    case ControlId::分组框1:
        return QStringLiteral("分组框1");
    case ControlId::超级列表框1:
        return QStringLiteral("超级列表框1");
    }
    return {};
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
