#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "search/controls.h"

namespace support {

// search::Controls in memory, starting in the main window's start state. Records every call in
// order; safe to call from several threads. Tests play the user through the Set... helpers.
class FakeControls : public search::Controls
{
public:
    using ControlId = search::ControlId;
    using Text = search::Text;
    using Bytes = search::Bytes;
    using Row = search::Row;

    struct Call
    {
        std::string operation{}; // the operation's name, e.g. "WriteCaption"
        std::optional<ControlId> control{};
        int row = -1;
        int column = -1;
        Text value{};            // content, caption, cell text, notice, message, clipboard, address
        Text caption{};          // ShowMessage's caption
        bool flag = false;       // SetVisible, SetBusy
        std::vector<Row> rows{}; // AppendRows
    };

    struct Message
    {
        Text message;
        Text caption;
    };

    FakeControls();

    Text ReadContent(ControlId id) override;
    void WriteContent(ControlId id, const Text& content) override;
    void WriteCaption(ControlId id, const Text& caption) override;
    void SetVisible(ControlId id, bool visible) override;
    void SetPicture(ControlId id, Bytes image) override;
    void DeleteAllRows(ControlId list) override;
    int AppendRow(ControlId list) override;
    int AppendRows(ControlId list, std::vector<Row> rows) override;
    void SetCell(ControlId list, int row, int column, const Text& value) override;
    Text GetCell(ControlId list, int row, int column) override;
    Text GetCellStart(ControlId list, int row, int column, std::size_t maxBytes) override;
    int RowCount(ControlId list) override;
    int CurrentRow(ControlId list) override;
    void SetListNotice(ControlId list, const Text& notice) override;
    void RememberEntry(ControlId edit, const Text& entry) override;
    void ShowMessage(const Text& message, const Text& caption) override;
    void CopyToClipboard(const Text& value) override;
    void OpenInBrowser(const Text& address) override;
    void SetBusy(bool busy) override;
    void RunOnUiThread(const std::function<void()>& work) override;

    // The user's side; not recorded.
    void SetContent(ControlId id, const Text& content);
    void SetCurrentRow(ControlId list, int row);

    // Inspection.
    std::vector<Call> Calls() const;
    std::vector<std::string> Operations() const;
    void ClearCalls();
    Text Content(ControlId id) const;
    Text Caption(ControlId id) const;
    bool Visible(ControlId id) const;
    Bytes Picture(ControlId id) const;
    std::vector<Row> Rows(ControlId list) const;
    Text Notice(ControlId list) const;
    Text Clipboard() const;
    // The entries remembered for an edit box, in the order given.
    std::vector<Text> Remembered(ControlId edit) const;
    // Every address handed to the browser, in order.
    std::vector<Text> Opened() const;
    std::vector<Message> Messages() const;
    int BusyCount() const;

private:
    void Record(Call call);
    // The cell's text, nullptr for a cell that does not exist; with the lock held.
    const Text* Cell(ControlId list, int row, int column) const;

    // Recursive: work given to RunOnUiThread calls the other operations.
    mutable std::recursive_mutex mutex_;
    std::vector<Call> calls_;
    std::map<ControlId, Text> contents_;
    std::map<ControlId, Text> captions_;
    std::map<ControlId, bool> visible_;
    std::map<ControlId, Bytes> pictures_;
    std::map<ControlId, std::vector<Row>> rows_;
    std::map<ControlId, int> currentRows_;
    std::map<ControlId, Text> notices_;
    Text clipboard_;
    std::vector<Text> opened_;
    std::map<ControlId, std::vector<Text>> remembered_;
    std::vector<Message> messages_;
    int busy_ = 0;
};

} // namespace support
