#pragma once

#include <functional>
#include <string>
#include <vector>

#include "search/event_handlers.h"

namespace apptest {

// Records the name of each event the window delivers; optional actions run inside a handler.
class RecordingHandlers : public search::EventHandlers
{
public:
    void OnMainWindowCreated() override { Note("OnMainWindowCreated"); }
    void OnSearchClicked() override { Note("OnSearchClicked"); }
    void OnHotKeywordChosen() override { Note("OnHotKeywordChosen"); }
    void OnHitChosen() override { Note("OnHitChosen"); }
    void OnLinkChosen() override { Note("OnLinkChosen"); }
    void OnJumpAddressChanged() override { Note("OnJumpAddressChanged"); }
    void OnRowAction(search::RowAction action, int row) override
    {
        actions.push_back({action, row});
        Note("OnRowAction");
    }
    void OnClosing() override { Note("OnClosing"); }

    struct Action
    {
        search::RowAction action;
        int row;
        bool operator==(const Action&) const = default;
    };

    std::vector<std::string> events;
    std::vector<Action> actions;
    std::function<void(const std::string&)> onEvent;

private:
    void Note(const std::string& name);
};

} // namespace apptest
