#include "support/fake_controls/fake_controls.h"

#include <algorithm>

#include "search/control_table.h"
#include "text/codepage.h"

namespace support {

using search::ControlId;
using Lock = std::lock_guard<std::recursive_mutex>;
using search::ColumnCount;

FakeControls::FakeControls()
{
    for (const search::ControlSpec& described : search::kControls) {
        const Text initial = text::Utf8ToGbk(described.initialText);
        switch (described.kind) {
        case search::ControlKind::EditBox:
            contents_[described.id] = initial;
            break;
        case search::ControlKind::Label:
        case search::ControlKind::Button:
        case search::ControlKind::GroupBox:
            captions_[described.id] = initial;
            break;
        case search::ControlKind::PictureBox:
        case search::ControlKind::ReportList:
            break;
        }
        visible_[described.id] = described.visible;
    }
}

void FakeControls::Record(Call call)
{
    calls_.push_back(std::move(call));
}

search::Text FakeControls::ReadContent(ControlId id)
{
    Lock lock(mutex_);
    Record({.operation = "ReadContent", .control = id});
    auto it = contents_.find(id);
    return it == contents_.end() ? Text() : it->second;
}

void FakeControls::WriteContent(ControlId id, const Text& content)
{
    Lock lock(mutex_);
    Record({.operation = "WriteContent", .control = id, .value = content});
    contents_[id] = content;
}

void FakeControls::WriteCaption(ControlId id, const Text& caption)
{
    Lock lock(mutex_);
    Record({.operation = "WriteCaption", .control = id, .value = caption});
    captions_[id] = caption;
}

void FakeControls::SetVisible(ControlId id, bool visible)
{
    Lock lock(mutex_);
    Record({.operation = "SetVisible", .control = id, .flag = visible});
    visible_[id] = visible;
}

void FakeControls::SetPicture(ControlId id, Bytes image)
{
    Lock lock(mutex_);
    Record({.operation = "SetPicture", .control = id, .value = Text(image.begin(), image.end())});
    pictures_[id] = image;
}

void FakeControls::DeleteAllRows(ControlId list)
{
    Lock lock(mutex_);
    Record({.operation = "DeleteAllRows", .control = list});
    rows_[list].clear();
    currentRows_[list] = -1;
    notices_.erase(list);
}

int FakeControls::AppendRow(ControlId list)
{
    Lock lock(mutex_);
    Record({.operation = "AppendRow", .control = list});
    auto& rows = rows_[list];
    rows.emplace_back(static_cast<std::size_t>(ColumnCount(list)));
    notices_.erase(list);
    return static_cast<int>(rows.size()) - 1;
}

int FakeControls::AppendRows(ControlId list, std::vector<Row> rows)
{
    Lock lock(mutex_);
    Record({.operation = "AppendRows", .control = list, .rows = rows});
    auto& target = rows_[list];
    const int first = static_cast<int>(target.size());
    const auto columns = static_cast<std::size_t>(ColumnCount(list));
    for (Row row : rows) {
        row.resize(columns);
        target.push_back(std::move(row));
    }
    notices_.erase(list);
    return first;
}

void FakeControls::SetCell(ControlId list, int row, int column, const Text& value)
{
    Lock lock(mutex_);
    Record({.operation = "SetCell", .control = list, .row = row, .column = column, .value = value});
    auto& rows = rows_[list];
    if (row >= 0 && row < static_cast<int>(rows.size()) && column >= 0 && column < ColumnCount(list))
        rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = value;
}

search::Text FakeControls::GetCell(ControlId list, int row, int column)
{
    Lock lock(mutex_);
    Record({.operation = "GetCell", .control = list, .row = row, .column = column});
    const Text* cell = Cell(list, row, column);
    return cell != nullptr ? *cell : Text();
}

search::Text FakeControls::GetCellStart(ControlId list, int row, int column, std::size_t maxBytes)
{
    Lock lock(mutex_);
    Record({.operation = "GetCellStart", .control = list, .row = row, .column = column});
    const Text* cell = Cell(list, row, column);
    return cell != nullptr ? cell->substr(0, maxBytes) : Text();
}

const search::Text* FakeControls::Cell(ControlId list, int row, int column) const
{
    const auto found = rows_.find(list);
    if (found == rows_.end() || row < 0 || row >= static_cast<int>(found->second.size()) || column < 0 ||
        column >= ColumnCount(list))
        return nullptr;
    return &found->second[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

int FakeControls::RowCount(ControlId list)
{
    Lock lock(mutex_);
    Record({.operation = "RowCount", .control = list});
    return ColumnCount(list) == 0 ? 0 : static_cast<int>(rows_[list].size());
}

int FakeControls::CurrentRow(ControlId list)
{
    Lock lock(mutex_);
    Record({.operation = "CurrentRow", .control = list});
    auto it = currentRows_.find(list);
    return it == currentRows_.end() ? -1 : it->second;
}

void FakeControls::SetListNotice(ControlId list, const Text& notice)
{
    Lock lock(mutex_);
    Record({.operation = "SetListNotice", .control = list, .value = notice});
    if (notice.empty())
        notices_.erase(list);
    else
        notices_[list] = notice;
}

void FakeControls::RememberEntry(ControlId edit, const Text& entry)
{
    Lock lock(mutex_);
    Record({.operation = "RememberEntry", .control = edit, .value = entry});
    remembered_[edit].push_back(entry);
}

void FakeControls::ShowMessage(const Text& message, const Text& caption)
{
    Lock lock(mutex_);
    Record({.operation = "ShowMessage", .value = message, .caption = caption});
    messages_.push_back({message, caption});
}

void FakeControls::CopyToClipboard(const Text& value)
{
    Lock lock(mutex_);
    Record({.operation = "CopyToClipboard", .value = value});
    clipboard_ = value;
}

void FakeControls::OpenInBrowser(const Text& address)
{
    Lock lock(mutex_);
    Record({.operation = "OpenInBrowser", .value = address});
    opened_.push_back(address);
}

void FakeControls::SetBusy(bool busy)
{
    Lock lock(mutex_);
    Record({.operation = "SetBusy", .flag = busy});
    busy_ = busy ? busy_ + 1 : std::max(busy_ - 1, 0);
}

void FakeControls::RunOnUiThread(const std::function<void()>& work)
{
    Lock lock(mutex_);
    Record({.operation = "RunOnUiThread"});
    work();
}

void FakeControls::SetContent(ControlId id, const Text& content)
{
    Lock lock(mutex_);
    contents_[id] = content;
}

void FakeControls::SetCurrentRow(ControlId list, int row)
{
    Lock lock(mutex_);
    const int count = static_cast<int>(rows_[list].size());
    currentRows_[list] = row >= 0 && row < count ? row : -1;
}

std::vector<FakeControls::Call> FakeControls::Calls() const
{
    Lock lock(mutex_);
    return calls_;
}

std::vector<std::string> FakeControls::Operations() const
{
    Lock lock(mutex_);
    std::vector<std::string> names;
    names.reserve(calls_.size());
    for (const Call& call : calls_)
        names.push_back(call.operation);
    return names;
}

void FakeControls::ClearCalls()
{
    Lock lock(mutex_);
    calls_.clear();
}

search::Text FakeControls::Content(ControlId id) const
{
    Lock lock(mutex_);
    auto it = contents_.find(id);
    return it == contents_.end() ? Text() : it->second;
}

search::Text FakeControls::Caption(ControlId id) const
{
    Lock lock(mutex_);
    auto it = captions_.find(id);
    return it == captions_.end() ? Text() : it->second;
}

bool FakeControls::Visible(ControlId id) const
{
    Lock lock(mutex_);
    auto it = visible_.find(id);
    return it == visible_.end() || it->second;
}

search::Bytes FakeControls::Picture(ControlId id) const
{
    Lock lock(mutex_);
    auto it = pictures_.find(id);
    return it == pictures_.end() ? Bytes() : it->second;
}

std::vector<search::Row> FakeControls::Rows(ControlId list) const
{
    Lock lock(mutex_);
    auto it = rows_.find(list);
    return it == rows_.end() ? std::vector<Row>() : it->second;
}

search::Text FakeControls::Notice(ControlId list) const
{
    Lock lock(mutex_);
    auto it = notices_.find(list);
    return it == notices_.end() ? Text() : it->second;
}

search::Text FakeControls::Clipboard() const
{
    Lock lock(mutex_);
    return clipboard_;
}

std::vector<search::Text> FakeControls::Remembered(ControlId edit) const
{
    Lock lock(mutex_);
    auto it = remembered_.find(edit);
    return it == remembered_.end() ? std::vector<Text>() : it->second;
}

std::vector<search::Text> FakeControls::Opened() const
{
    Lock lock(mutex_);
    return opened_;
}

std::vector<FakeControls::Message> FakeControls::Messages() const
{
    Lock lock(mutex_);
    return messages_;
}

int FakeControls::BusyCount() const
{
    Lock lock(mutex_);
    return busy_;
}

} // namespace support
