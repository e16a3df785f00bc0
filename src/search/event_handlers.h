#pragma once

namespace search {

// The items of the context menus (and their keyboard shortcuts) of the links and results lists.
enum class RowAction {
    CopyLink, // 超级列表框2
    CopyPassword,
    CopyLinkWithPassword,
    CopyAllLinks,
    OpenLink,
    CopyHitName, // 超级列表框1
    CopyHitAddress,
    OpenHit,
};

// The handlers the main window binds its events to. The window calls them on the UI thread;
// each returns promptly (long work goes to workers).
class EventHandlers
{
public:
    virtual ~EventHandlers() = default;

    // Once, after the window and all its controls exist.
    virtual void OnMainWindowCreated() = 0;
    // 按钮1 clicked, or Enter pressed in 编辑框1.
    virtual void OnSearchClicked() = 0;
    // A row of 超级列表框3 chosen: clicked, Enter or Space on it (also when already chosen), or
    // the selection moved onto it. The same holds for the two handlers below.
    virtual void OnHotKeywordChosen() = 0;
    // A row of 超级列表框1 chosen.
    virtual void OnHitChosen() = 0;
    // A row of 超级列表框2 chosen.
    virtual void OnLinkChosen() = 0;
    // A context-menu item or its shortcut, on `row` of its list (-1: none; CopyAllLinks needs none).
    virtual void OnRowAction(RowAction action, int row) = 0;
    // Content of 跳转地址 changed, also when written by code.
    virtual void OnJumpAddressChanged() = 0;
    // The window has begun to close: cancel running work; never wait on the network here.
    virtual void OnClosing() = 0;
};

} // namespace search
