#pragma once

#include <QPointer>

#include <functional>
#include <vector>

#include "app/ui_thread_calls.h"
#include "search/controls.h"

class QMessageBox;

namespace app {

class MainWindow;

// search::Controls on the widgets of the main window. Called on the UI thread an operation runs
// directly; called from a worker it is posted to the UI thread and the worker waits until it is
// done. Shutdown() (the window begins to close) releases every waiting worker and makes later
// calls from workers return at once without effect.
class WindowControls : public search::Controls
{
public:
    using Text = search::Text;
    using Bytes = search::Bytes;

    explicit WindowControls(MainWindow& window);
    ~WindowControls() override;

    Text ReadContent(search::ControlId id) override;
    void WriteContent(search::ControlId id, const Text& content) override;
    void WriteCaption(search::ControlId id, const Text& caption) override;
    void SetVisible(search::ControlId id, bool visible) override;
    void SetPicture(search::ControlId id, Bytes image) override;

    void DeleteAllRows(search::ControlId list) override;
    int AppendRow(search::ControlId list) override;
    int AppendRows(search::ControlId list, std::vector<search::Row> rows) override;
    void SetCell(search::ControlId list, int row, int column, const Text& value) override;
    Text GetCell(search::ControlId list, int row, int column) override;
    Text GetCellStart(search::ControlId list, int row, int column, std::size_t maxBytes) override;
    int RowCount(search::ControlId list) override;
    int CurrentRow(search::ControlId list) override;
    void SetListNotice(search::ControlId list, const Text& notice) override;
    void RememberEntry(search::ControlId edit, const Text& entry) override;

    void ShowMessage(const Text& message, const Text& caption) override;
    void CopyToClipboard(const Text& value) override;
    void OpenInBrowser(const Text& address) override;
    void SetBusy(bool busy) override;

    void RunOnUiThread(const std::function<void()>& work) override;

    // Idempotent; run on the UI thread. Also closes any open message box.
    void Shutdown();
    bool IsShutDown() const;
    // Workers currently waiting for the UI thread (lets tests see a blocked worker).
    int WaitingCalls() const;

    // Called with each message box once it is open, so tests can answer it.
    void SetMessageBoxSeam(std::function<void(QMessageBox&)> seam);

private:
    bool OnUiThread() const;
    // Runs `work` on the UI thread; false when it did not run because the window is closing.
    bool Run(const std::function<void()>& work);
    QMessageBox* OpenMessageBox(const Text& message, const Text& caption, bool modal);

    MainWindow& window_;
    UiThreadCalls calls_;
    std::function<void(QMessageBox&)> messageBoxSeam_;
    std::vector<QPointer<QMessageBox>> openBoxes_;
};

} // namespace app
