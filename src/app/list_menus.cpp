#include "app/list_menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>

#include "app/browser_address.h"
#include "app/report_list.h"
#include "search/control_table.h"

namespace app {

using search::RowAction;

namespace {

// What an item needs in its row before it is offered.
enum class Need {
    Cell,       // a non-empty cell in its column
    Rows,       // any row in the list
    WebAddress, // a web address in its column
};

} // namespace

struct ListMenus::Item
{
    RowAction action;
    const char* label; // UTF-8
    QKeyCombination keys;
    Need need;
    int column;
};

namespace {

using search::HitColumn;
using search::LinkColumn;

const ListMenus::Item kLinkItems[] = {
    {RowAction::CopyLink, "复制连接", Qt::CTRL | Qt::Key_C, Need::Cell, LinkColumn::Link},
    {RowAction::CopyPassword, "复制密码", Qt::CTRL | Qt::Key_P, Need::Cell, LinkColumn::Password},
    {RowAction::CopyLinkWithPassword, "复制连接和密码", Qt::CTRL | Qt::SHIFT | Qt::Key_C, Need::Cell, LinkColumn::Link},
    {RowAction::CopyAllLinks, "复制全部连接和密码", Qt::CTRL | Qt::SHIFT | Qt::Key_A, Need::Rows, LinkColumn::Link},
    {RowAction::OpenLink, "在浏览器中打开", Qt::CTRL | Qt::Key_O, Need::WebAddress, LinkColumn::Link},
};

const ListMenus::Item kHitItems[] = {
    {RowAction::CopyHitName, "复制名称", Qt::CTRL | Qt::Key_C, Need::Cell, HitColumn::Name},
    {RowAction::CopyHitAddress, "复制跳转地址", Qt::CTRL | Qt::SHIFT | Qt::Key_C, Need::Cell, HitColumn::JumpAddress},
    {RowAction::OpenHit, "在浏览器中打开", Qt::CTRL | Qt::Key_O, Need::WebAddress, HitColumn::JumpAddress},
};

bool Offered(const ReportListView& list, const ListMenus::Item& item, int row)
{
    const ReportListModel& model = *list.Model();
    switch (item.need) {
    case Need::Cell:
        return !model.CellText(row, item.column).empty();
    case Need::Rows:
        return model.DataRowCount() > 0;
    case Need::WebAddress:
        return !BrowsableAddress(model.Cell(row, item.column)).isEmpty();
    }
    return false;
}

} // namespace

ListMenus::ListMenus(ReportListView& hits, ReportListView& links, Act act, QObject* parent)
    : QObject(parent), act_(std::move(act))
{
    AddShortcuts(hits, kHitItems);
    AddShortcuts(links, kLinkItems);
    connect(&hits, &ReportListView::menuRequested, this,
            [this, &hits](int row, QPoint at) { Popup(hits, kHitItems, row, at); });
    connect(&links, &ReportListView::menuRequested, this,
            [this, &links](int row, QPoint at) { Popup(links, kLinkItems, row, at); });
}

void ListMenus::AddShortcuts(ReportListView& list, std::span<const Item> items)
{
    for (const Item& item : items) {
        auto* action = new QAction(&list);
        action->setShortcut(QKeySequence(item.keys));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        list.addAction(action);
        connect(action, &QAction::triggered, this, [this, &list, item] {
            const int row = list.SelectedRow();
            // An address the browser may not have still reaches the window, which copies it and
            // says so; the menu shows such an item disabled instead.
            const bool refusedAddress =
                item.need == Need::WebAddress && !list.Model()->CellText(row, item.column).empty();
            if (Offered(list, item, row) || refusedAddress)
                act_(item.action, row);
        });
    }
}

void ListMenus::Popup(ReportListView& list, std::span<const Item> items, int row, QPoint at)
{
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(&list);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Item& item : items) {
        // The shortcut is shown after the tab; it works on the chosen row from the list itself.
        const QString shortcut = QKeySequence(item.keys).toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(QString::fromUtf8(item.label) + QLatin1Char('\t') + shortcut);
        action->setEnabled(Offered(list, item, row));
        connect(action, &QAction::triggered, this, [this, action = item.action, row] { act_(action, row); });
    }
    menu_ = menu;
    menu->popup(at);
}

} // namespace app
