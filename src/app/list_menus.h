#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <span>

#include "search/event_handlers.h"

namespace app {

class ReportListView;

// The context menus and keyboard shortcuts of the results and links lists. A menu item acts on
// the row under the pointer, a shortcut on the chosen row; an item is offered only where it has
// something to act on (a text to copy, a web address to open).
class ListMenus : public QObject
{
    Q_OBJECT

public:
    using Act = std::function<void(search::RowAction action, int row)>;

    ListMenus(ReportListView& hits, ReportListView& links, Act act, QObject* parent = nullptr);

    // The menu open now; null when none is.
    QMenu* OpenMenu() const { return menu_; }

    struct Item;

private:
    void AddShortcuts(ReportListView& list, std::span<const Item> items);
    void Popup(ReportListView& list, std::span<const Item> items, int row, QPoint at);

    Act act_;
    QPointer<QMenu> menu_;
};

} // namespace app
