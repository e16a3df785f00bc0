#include "app/accessible_texts.h"

#include "search/controls.h"

namespace app {

using search::ControlId;

AccessibleTexts AccessibleTextsOf(ControlId id)
{
    switch (id) {
    case ControlId::图片框2:
        return {QStringLiteral("加入交流群"), QStringLiteral("交流群邀请图片，按下在浏览器中打开邀请页面")};
    case ControlId::透明标签4:
        return {QStringLiteral("今日访问"), QStringLiteral("今天的访问次数")};
    case ControlId::透明标签3:
        return {QStringLiteral("累计访问"), QStringLiteral("累计的访问次数")};
    case ControlId::超级列表框3:
        return {QStringLiteral("全网热搜"), QStringLiteral("热门搜索关键词，选择一个即搜索它")};
    case ControlId::透明标签2:
        return {QStringLiteral("公告"), QStringLiteral("服务的公告")};
    case ControlId::透明标签1:
        return {QStringLiteral("提示"), QStringLiteral("连接列表下方的提示")};
    case ControlId::超级列表框2:
        return {QStringLiteral("连接和密码"), QStringLiteral("所选资源的下载连接和密码，选择一行即复制它的连接")};
    case ControlId::透明2:
        return {QStringLiteral("更新时间"), QStringLiteral("所选资源的更新时间")};
    case ControlId::图片框1:
        return {QStringLiteral("预览图"), QStringLiteral("所选资源的预览图片")};
    case ControlId::透明1:
        return {QStringLiteral("资源名称"), QStringLiteral("所选资源的名称")};
    case ControlId::按钮1:
        return {QStringLiteral("搜索"), QStringLiteral("按搜索框中的关键词搜索资源")};
    case ControlId::编辑框1:
        return {QStringLiteral("搜索内容"), QStringLiteral("搜索框，输入关键词后按回车或搜索按钮")};
    case ControlId::跳转地址:
        return {QStringLiteral("跳转地址"), QStringLiteral("所选资源的跳转地址")};
    case ControlId::分组框1:
        return {QStringLiteral("资源详情"), QStringLiteral("所选资源的名称、预览图和更新时间")};
    case ControlId::超级列表框1:
        return {QStringLiteral("搜索结果"), QStringLiteral("搜索到的资源，每行是类型、名称和跳转地址")};
    }
    return {};
}

QString LabelAccessibleName(ControlId id, const QString& caption)
{
    const QString name = AccessibleTextsOf(id).name;
    return caption.isEmpty() ? name : name + QStringLiteral("：") + caption;
}

} // namespace app
