#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace search {
class Controls;
class EventHandlers;
enum class ControlId;
} // namespace search

namespace app {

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
    QPushButton* Button() const { return 按钮1_; }
    QGroupBox* GroupBox() const { return 分组框1_; }

    // Counts nested busy phases; the window shows a busy pointer while any is running.
    void ChangeBusy(bool busy);
    int BusyCount() const { return busyCount_; }
    // The content-changed event of 跳转地址, for writes that leave the text as it was.
    void JumpAddressWritten();
    // The face chosen for Chinese text (empty when none of the preferred faces is installed).
    static QString ChineseFace();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateControls();
    void FitOuterSize();
    void OpenInvitation() const;

    QUrl invitationAddress_;
    search::EventHandlers* handlers_ = nullptr;
    std::unique_ptr<WindowControls> controls_;
    bool closing_ = false;
    bool fitted_ = false;
    bool centredInFrame_ = false;
    int busyCount_ = 0;

    PictureBox* 图片框2_ = nullptr;
    QLabel* 透明标签4_ = nullptr;
    QLabel* 透明标签3_ = nullptr;
    ReportListView* 超级列表框3_ = nullptr;
    QLabel* 透明标签2_ = nullptr;
    QLabel* 透明标签1_ = nullptr;
    ReportListView* 超级列表框2_ = nullptr;
    QLabel* 透明2_ = nullptr;
    PictureBox* 图片框1_ = nullptr;
    QLabel* 透明1_ = nullptr;
    QPushButton* 按钮1_ = nullptr;
    QLineEdit* 编辑框1_ = nullptr;
    QLineEdit* 跳转地址_ = nullptr;
    QGroupBox* 分组框1_ = nullptr;
    ReportListView* 超级列表框1_ = nullptr;
};

} // namespace app
