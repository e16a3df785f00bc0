#pragma once

#include "fake_controls/fake_controls.h"
#include "search/event_handlers.h"

namespace searchtest {

// The recording fake plus the one event the search logic relies on inside a control operation:
// writing a different content into 跳转地址 runs OnJumpAddressChanged, as the window does.
class EventingControls : public support::FakeControls
{
public:
    void SetHandlers(search::EventHandlers* handlers) { handlers_ = handlers; }

    void WriteContent(search::ControlId id, const search::Text& content) override
    {
        const bool changed = Content(id) != content;
        FakeControls::WriteContent(id, content);
        if (id == search::ControlId::跳转地址 && changed && handlers_)
            handlers_->OnJumpAddressChanged();
    }

private:
    search::EventHandlers* handlers_ = nullptr;
};

} // namespace searchtest
