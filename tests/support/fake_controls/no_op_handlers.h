#pragma once

#include "search/event_handlers.h"

namespace support {

// Ignores every event; a test overrides the few it watches.
class NoOpHandlers : public search::EventHandlers
{
public:
    void OnMainWindowCreated() override {}
    void OnSearchClicked() override {}
    void OnHotKeywordChosen() override {}
    void OnHitChosen() override {}
    void OnLinkChosen() override {}
    void OnJumpAddressChanged() override {}
    void OnRowAction(search::RowAction, int) override {}
    void OnClosing() override {}
};

} // namespace support
