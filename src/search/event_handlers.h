#pragma once

namespace search {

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
    // Current row of 超级列表框3 changed.
    virtual void OnHotKeywordChosen() = 0;
    // Current row of 超级列表框1 changed, or the current row clicked again.
    virtual void OnHitChosen() = 0;
    // Current row of 超级列表框2 changed.
    virtual void OnLinkChosen() = 0;
    // Content of 跳转地址 changed, also when written by code.
    virtual void OnJumpAddressChanged() = 0;
    // The window has begun to close: cancel running work; never wait on the network here.
    virtual void OnClosing() = 0;
};

} // namespace search
