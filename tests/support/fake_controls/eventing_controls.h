#pragma once

#include "search/event_handlers.h"
#include "support/fake_controls/fake_controls.h"

namespace support {

// The recording fake plus the one event the search logic relies on inside a control operation:
// every write into 跳转地址 runs OnJumpAddressChanged, also one that leaves the text as it was,
// as the window does.
class EventingControls : public support::FakeControls
{
public:
    void SetHandlers(search::EventHandlers* handlers) { handlers_ = handlers; }

    void WriteContent(search::ControlId id, const search::Text& content) override
    {
        FakeControls::WriteContent(id, content);
        if (id == search::ControlId::跳转地址 && handlers_)
            handlers_->OnJumpAddressChanged();
    }

private:
    search::EventHandlers* handlers_ = nullptr;
};

} // namespace support
