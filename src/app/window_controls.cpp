#include "app/window_controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/accessible_texts.h"
#include "app/browser_address.h"
#include "app/clipboard_text.h"
#include "app/control_names.h"
#include "app/display_text.h"
#include "app/entry_history.h"
#include "app/log_categories.h"
#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/report_list.h"

namespace app {

using search::ControlId;
using text::Bytes;
using text::Text;

WindowControls::WindowControls(MainWindow& window) : window_(window) {}

WindowControls::~WindowControls()
{
    Shutdown();
}

bool WindowControls::OnUiThread() const
{
    return calls_.OnUiThread();
}

bool WindowControls::Run(const std::function<void()>& work)
{
    return calls_.Run(work);
}

void WindowControls::Shutdown()
{
    if (!calls_.Close())
        return;
    for (const QPointer<QMessageBox>& box : openBoxes_) {
        if (!box.isNull())
            box->done(QMessageBox::Ok);
    }
    openBoxes_.clear();
}

bool WindowControls::IsShutDown() const
{
    return calls_.IsClosed();
}

int WindowControls::WaitingCalls() const
{
    return calls_.Waiting();
}

void WindowControls::SetMessageBoxSeam(std::function<void(QMessageBox&)> seam)
{
    messageBoxSeam_ = std::move(seam);
}

Text WindowControls::ReadContent(ControlId id)
{
    Text result;
    Run([&] {
        if (QLineEdit* edit = window_.Edit(id))
            result = ToText(edit->text());
        else if (QLabel* label = window_.Label(id))
            result = ToText(label->text());
    });
    return result;
}

void WindowControls::WriteContent(ControlId id, const Text& content)
{
    Run([&] {
        QLineEdit* edit = window_.Edit(id);
        if (edit == nullptr)
            return;
        const QString value = ToQString(content);
        if (edit->text() == value) {
            // A write is a change of content even when the text stays the same.
            if (id == ControlId::跳转地址)
                window_.JumpAddressWritten();
        } else {
            edit->setText(value);
        }
        edit->setCursorPosition(0);
    });
}

void WindowControls::WriteCaption(ControlId id, const Text& caption)
{
    // Converted and bounded on the caller's thread; a label lays out only what it shows.
    const QString value = DisplayText(caption);
    bool longer = false;
    const QString whole = TextPrefix(caption, kMaxTipChars, &longer);
    Run([&] {
        QWidget* control = window_.Control(id);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(value);
            label->setAccessibleName(LabelAccessibleName(id, value));
            label->setToolTip(
                CutOffTip(value, whole, longer, label->fontMetrics(), label->contentsRect(), label->wordWrap()));
        } else if (auto* button = qobject_cast<QPushButton*>(control))
            button->setText(value);
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(value);
    });
}

void WindowControls::SetVisible(ControlId id, bool visible)
{
    Run([&] {
        if (QWidget* control = window_.Control(id))
            control->setVisible(visible);
    });
}

void WindowControls::SetPicture(ControlId id, Bytes image)
{
    // The bytes are handed on, never copied on the UI thread: the box decodes them on its worker.
    Run([&] {
        if (PictureBox* box = window_.Picture(id))
            box->SetPictureBytes(std::move(image));
    });
}

void WindowControls::DeleteAllRows(ControlId list)
{
    Run([&] {
        if (ReportListView* view = window_.List(list))
            view->Model()->Clear();
    });
}

int WindowControls::AppendRow(ControlId list)
{
    int index = -1;
    Run([&] {
        if (ReportListView* view = window_.List(list))
            index = view->Model()->AppendRow();
    });
    return index;
}

int WindowControls::AppendRows(ControlId list, std::vector<search::Row> rows)
{
    // The UI thread only takes the rows over. The cells stay in the program's text until the list
    // paints them.
    int first = -1;
    Run([&] {
        if (ReportListView* view = window_.List(list)) {
            const std::size_t count = rows.size();
            first = view->Model()->AppendTextRows(std::move(rows));
            qCInfo(lcWindow, "%s: %zu rows", qUtf8Printable(ControlName(list)), count);
        }
    });
    return first;
}

void WindowControls::SetCell(ControlId list, int row, int column, const Text& value)
{
    Run([&] {
        if (ReportListView* view = window_.List(list))
            view->Model()->SetCellText(row, column, value);
    });
}

Text WindowControls::GetCell(ControlId list, int row, int column)
{
    Text value;
    Run([&] {
        if (ReportListView* view = window_.List(list))
            value = view->Model()->CellText(row, column);
    });
    return value;
}

int WindowControls::RowCount(ControlId list)
{
    int count = 0;
    Run([&] {
        if (ReportListView* view = window_.List(list))
            count = view->Model()->DataRowCount();
    });
    return count;
}

Text WindowControls::GetCellStart(ControlId list, int row, int column, std::size_t maxBytes)
{
    Text value;
    Run([&] {
        if (ReportListView* view = window_.List(list))
            value = view->Model()->CellTextStart(row, column, maxBytes);
    });
    return value;
}

int WindowControls::CurrentRow(ControlId list)
{
    int row = -1;
    Run([&] {
        if (ReportListView* view = window_.List(list))
            row = view->SelectedRow();
    });
    return row;
}

void WindowControls::SetListNotice(ControlId list, const Text& notice)
{
    const QString converted = ToQString(notice);
    Run([&] {
        if (ReportListView* view = window_.List(list))
            view->ShowNotice(converted);
    });
}

void WindowControls::RememberEntry(ControlId edit, const Text& entry)
{
    const QString converted = ToQString(entry);
    Run([&] {
        if (edit == ControlId::编辑框1)
            window_.SearchHistory().Add(converted);
    });
}

namespace {

// Room the window system takes from a title bar beside the title: the icon and the buttons.
constexpr int kTitleBarExtras = 160;

// The box sizes itself to its message; a title wider than that would be cut to an ellipsis.
void FitCaption(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarExtras;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

QMessageBox* WindowControls::OpenMessageBox(const Text& message, const Text& caption, bool modal)
{
    // No owner window: the box stands on its own, modal to the whole program when asked.
    auto* box = new QMessageBox(QMessageBox::NoIcon, ToQString(caption), ToQString(message), QMessageBox::Ok);
    FitCaption(*box, box->windowTitle());
    box->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    std::erase_if(openBoxes_, [](const QPointer<QMessageBox>& open) { return open.isNull(); });
    openBoxes_.emplace_back(box);
    if (messageBoxSeam_) {
        QTimer::singleShot(0, box, [this, box] {
            if (messageBoxSeam_)
                messageBoxSeam_(*box);
        });
    }
    return box;
}

void WindowControls::ShowMessage(const Text& message, const Text& caption)
{
    if (OnUiThread()) {
        // On the UI thread the box blocks input to the window until it is closed.
        std::unique_ptr<QMessageBox> box(OpenMessageBox(message, caption, true));
        if (!IsShutDown())
            box->exec();
        return;
    }
    // From a worker the box leaves the window usable; the worker waits until it is closed.
    calls_.RunDetached([this, message, caption](std::function<void()> finish) {
        QMessageBox* box = OpenMessageBox(message, caption, false);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [finish = std::move(finish)] { finish(); });
        box->show();
    });
}

void WindowControls::CopyToClipboard(const Text& value)
{
    // Direction controls in a copied link would only hide what it points to.
    const QString converted = WithoutBidiControls(ToQString(value));
    Run([&] {
        PutOnClipboard(converted);
        window_.ShowFeedback(QStringLiteral("已复制"));
    });
}

void WindowControls::OpenInBrowser(const Text& address)
{
    const QString converted = ToQString(address);
    Run([&] { window_.OpenOrCopy(converted); });
}

void WindowControls::SetBusy(bool busy)
{
    Run([&] { window_.ChangeBusy(busy); });
}

void WindowControls::RunOnUiThread(const std::function<void()>& work)
{
    Run(work);
}

} // namespace app
