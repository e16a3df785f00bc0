#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace search {
class Controls;
class EventHandlers;
enum class ControlId;
struct ControlSpec;
} // namespace search

namespace app {

class EntryHistory;
class FeedbackNote;
class ListMenus;
class PictureBox;
class ReportListView;
class WindowControls;

// The program's one window with its fifteen controls, and the binding of their events.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // `invitationAddress` is opened in the browser by a left press on the invitation picture.
    explicit MainWindow(QUrl invitationAddress, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's operations for the search logic; valid as long as the window.
    search::Controls& Controls();
    WindowControls& ControlsImpl() { return *controls_; }

    // Binds the events to `handlers`, which must outlive the window's events (until it closes).
    void Bind(search::EventHandlers& handlers);
    // The creation-complete event; call once, before the window is first shown.
    void NotifyCreated();
    // Tells the handlers that the window is closing, then shuts the controls down. Runs once,
    // from the close event or, if the message loop ended some other way, from start-up's exit.
    void BeginClosing();

    QWidget* Control(search::ControlId id) const;
    ReportListView* List(search::ControlId id) const;
    QLabel* Label(search::ControlId id) const;
    QLineEdit* Edit(search::ControlId id) const;
    PictureBox* Picture(search::ControlId id) const;
    ListMenus& Menus() const { return *menus_; }
    // The earlier keywords the search box offers.
    EntryHistory& SearchHistory() const { return *searchHistory_; }
    QPushButton* Button() const;
    QGroupBox* GroupBox() const;

    // Counts nested busy phases; the window shows a busy pointer while any is running.
    void ChangeBusy(bool busy);
    int BusyCount() const { return busyCount_; }
    // The content-changed event of 跳转地址, for writes that leave the text as it was.
    void JumpAddressWritten();
    // A short confirmation near the pointer that goes by itself ("已复制").
    void ShowFeedback(const QString& text);
    FeedbackNote& Feedback() const { return *feedback_; }
    // Opens a web address in the browser; an address that is refused, or that no browser opens, is
    // copied instead and the window says so.
    void OpenOrCopy(const QString& address);
    // The face chosen for Chinese text (empty when none of the preferred faces is installed).
    static QString ChineseFace();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateControls();
    QWidget* CreateControl(const search::ControlSpec& described);
    void FitOuterSize();
    void OpenInvitation();

    QUrl invitationAddress_;
    search::EventHandlers* handlers_ = nullptr;
    std::unique_ptr<WindowControls> controls_;
    ListMenus* menus_ = nullptr;
    FeedbackNote* feedback_ = nullptr;
    EntryHistory* searchHistory_ = nullptr;
    bool closing_ = false;
    bool fitted_ = false;
    bool centredInFrame_ = false;
    int busyCount_ = 0;

    // Indexed by ControlId; children of the window, which deletes them.
    std::vector<QWidget*> widgets_;
};

} // namespace app
