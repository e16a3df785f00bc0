#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace search {

using text::Bytes;
using text::Text;

// The controls of the main window that the search logic touches, by their window-data names.
enum class ControlId {
    图片框2,
    透明标签4,
    透明标签3,
    超级列表框3,
    透明标签2,
    透明标签1,
    超级列表框2,
    透明2,
    图片框1,
    透明1,
    按钮1,
    编辑框1,
    跳转地址,
    分组框1,
    超级列表框1,
};

// The hot-keyword list's divider row; the window shows it as a separator that cannot be chosen.
inline constexpr std::string_view kDividerRow = "\xA1\xBE\xA1\xBE\xA1\xBE\xA1\xBE\xB7\xD6\xB8\xEE\xCF\xDF"
                                                "\xA1\xBF\xA1\xBF\xA1\xBF\xA1\xBF"; // 【【【【分割线】】】】

using Row = std::vector<Text>;

// The window as the search logic sees it. Every operation runs on the UI thread: called from a
// worker it is carried there and completes before the worker goes on; called on the UI thread it
// runs directly. After the window has begun to close, calls from workers return at once without
// effect (reads give empty text, 0 or -1), so a worker can never block the exit.
class Controls
{
public:
    virtual ~Controls() = default;

    virtual Text ReadContent(ControlId id) = 0;
    virtual void WriteContent(ControlId id, const Text& content) = 0;
    virtual void WriteCaption(ControlId id, const Text& caption) = 0;
    virtual void SetVisible(ControlId id, bool visible) = 0;
    // Bytes that are not a picture, or none, leave the box empty. Takes the bytes over, so a
    // large picture is never copied on the UI thread.
    virtual void SetPicture(ControlId id, Bytes image) = 0;

    virtual void DeleteAllRows(ControlId list) = 0;
    // Adds an empty row at the end; returns its index.
    virtual int AppendRow(ControlId list) = 0;
    // Adds all rows in one step; returns the index of the first (the row count when rows is empty).
    // Takes the rows over, so rows moved in are never copied on the UI thread.
    virtual int AppendRows(ControlId list, std::vector<Row> rows) = 0;
    virtual void SetCell(ControlId list, int row, int column, const Text& value) = 0;
    // Empty text for a row or column that does not exist.
    virtual Text GetCell(ControlId list, int row, int column) = 0;
    // At most the first `maxBytes` bytes of the cell (the end may cut a character): for a caption
    // that shows far less, so a huge cell is never copied whole on the UI thread.
    virtual Text GetCellStart(ControlId list, int row, int column, std::size_t maxBytes) = 0;
    // The rows of a list; 0 for any other control.
    virtual int RowCount(ControlId list) = 0;
    // Index of the current row, -1 when there is none.
    virtual int CurrentRow(ControlId list) = 0;
    // A short line shown inside an empty list (a failed request, work under way), or as a last
    // row that cannot be chosen after the rows (a cut answer); empty text removes it. Appending
    // rows removes it too.
    virtual void SetListNotice(ControlId list, const Text& notice) = 0;

    // The edit box offers `entry` first among this run's earlier entries (kept in memory only).
    virtual void RememberEntry(ControlId edit, const Text& entry) = 0;

    // The task-modal message box with one OK button; returns when it is closed.
    virtual void ShowMessage(const Text& message, const Text& caption) = 0;
    virtual void CopyToClipboard(const Text& value) = 0;
    // Hands an http or https address with a host to the browser; any other text is ignored.
    virtual void OpenInBrowser(const Text& address) = 0;
    // While busy, the window shows that a search or a page load is running.
    virtual void SetBusy(bool busy) = 0;

    // Runs `work` on the UI thread and returns when it is done; the control operations called
    // inside run directly. Lets a worker check and apply its results in one step.
    virtual void RunOnUiThread(const std::function<void()>& work) = 0;
};

} // namespace search
