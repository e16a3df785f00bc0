#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <limits>
#include <string_view>

#include "app/accessible_texts.h"
#include "app/browser_address.h"
#include "app/clipboard_text.h"
#include "app/control_names.h"
#include "app/entry_history.h"
#include "app/feedback_note.h"
#include "app/list_menus.h"
#include "app/picture_box.h"
#include "app/report_list.h"
#include "app/resources.h"
#include "app/window_controls.h"
#include "app/window_geometry.h"
#include "search/control_table.h"
#include "search/controls.h"
#include "search/event_handlers.h"

namespace app {

using search::ControlId;

namespace {

const QColor kRed(255, 0, 0);
constexpr int kDefaultGuiPixels = 12;

QFont WindowFont(int pixelHeight, bool bold)
{
    QFont font;
    if (const QString face = MainWindow::ChineseFace(); !face.isEmpty())
        font.setFamilies({face});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QString& caption, const QFont& font, const QColor& colour,
                  bool centredAndWrapped)
{
    auto* label = new QLabel(caption, parent);
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setFont(font);
    label->setFrameStyle(QFrame::NoFrame);
    label->setTextFormat(Qt::PlainText);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    if (centredAndWrapped) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
    } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(false);
    }
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& content)
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(true);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setMaxLength(std::numeric_limits<int>::max());
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    edit->setPalette(colours);
    edit->setText(content);
    edit->setCursorPosition(0);
    return edit;
}

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont FontOf(search::ControlFont font)
{
    switch (font) {
    case search::ControlFont::Bold14:
        return WindowFont(14, true);
    case search::ControlFont::Bold16:
        return WindowFont(16, true);
    case search::ControlFont::Bold21:
        return WindowFont(21, true);
    case search::ControlFont::Default:
        break;
    }
    return WindowFont(kDefaultGuiPixels, false);
}

} // namespace

QString MainWindow::ChineseFace()
{
    const QStringList installed = QFontDatabase::families();
    for (const char* face : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC", "Microsoft YaHei"}) {
        if (installed.contains(QLatin1String(face), Qt::CaseInsensitive))
            return QLatin1String(face);
    }
    return {};
}

MainWindow::MainWindow(QUrl invitationAddress, QWidget* parent)
    : QWidget(parent), invitationAddress_(std::move(invitationAddress))
{
    EnsureResources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quvarin采集器————1.0版"));
    // The desktop entry names the same icon; this one is for window managers that do not read it.
    // Read by Qt's built-in PNG reader alone: a reader that may guess asks every image plugin first,
    // which loads them all at start-up.
    QImageReader iconReader(QStringLiteral(":/app/icon.png"), "png");
    iconReader.setAutoDetectImageFormat(false);
    setWindowIcon(QIcon(QPixmap::fromImage(iconReader.read())));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientSizeFor({0, 0}));
    setFont(WindowFont(kDefaultGuiPixels, false));

    QPalette colours = palette();
    const QColor buttonFace = QApplication::palette().color(QPalette::Active, QPalette::Button);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Window, buttonFace);
    setPalette(colours);
    setAutoFillBackground(true);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(PlacedTopLeft(screen->availableGeometry()));

    CreateControls();
    feedback_ = new FeedbackNote(this);
    controls_ = std::make_unique<WindowControls>(*this);
}

MainWindow::~MainWindow()
{
    controls_->Shutdown();
}

QWidget* MainWindow::CreateControl(const search::ControlSpec& described)
{
    using search::ControlKind;
    using search::ControlLook;
    QWidget* parent = described.inGroupBox ? static_cast<QWidget*>(GroupBox()) : this;
    const QString text = Utf8(described.initialText);
    const QFont font = described.font == search::ControlFont::Default ? QFont() : FontOf(described.font);
    QWidget* control = nullptr;
    switch (described.kind) {
    case ControlKind::PictureBox: {
        auto* box = new PictureBox(described.look == ControlLook::DoubleFrame ? PictureBox::Border::DoubleFrame
                                                                              : PictureBox::Border::None,
                                   parent);
        // Read once the box is first shown: the invitation picture stays hidden until a search.
        if (!text.isEmpty())
            box->SetPictureOnFirstShow(text);
        box->SetPressable(described.id == ControlId::图片框2);
        control = box;
        break;
    }
    case ControlKind::Label:
        control = MakeLabel(parent, text, font, described.look == ControlLook::RedWrapped ? kRed : QColor(Qt::black),
                            described.look == ControlLook::RedWrapped);
        break;
    case ControlKind::ReportList: {
        QStringList titles;
        std::vector<int> widths;
        for (const search::ListColumnSpec& column : described.columns) {
            titles << Utf8(column.title);
            widths.push_back(column.width);
        }
        const search::Text divider =
            described.id == ControlId::超级列表框3 ? search::Text(search::kDividerRow) : search::Text();
        auto* model = new ReportListModel(titles, divider);
        if (described.id == ControlId::超级列表框1)
            model->SpeakNameWithType(search::HitColumn::Name, search::HitColumn::Type);
        auto* view = new ReportListView(model, widths, described.look == ControlLook::GridLines, parent);
        if (described.font != search::ControlFont::Default) {
            view->setFont(font);
            view->horizontalHeader()->setFont(font);
            view->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
        }
        control = view;
        break;
    }
    case ControlKind::EditBox:
        control = MakeEdit(parent, text);
        break;
    case ControlKind::Button: {
        auto* button = new QPushButton(text, parent);
        button->setFont(font);
        button->setAutoDefault(false);
        button->setDefault(false);
        control = button;
        break;
    }
    case ControlKind::GroupBox:
        control = new QGroupBox(text, parent);
        break;
    }
    const AccessibleTexts spoken = AccessibleTextsOf(described.id);
    control->setAccessibleName(described.kind == ControlKind::Label ? LabelAccessibleName(described.id, text)
                                                                    : spoken.name);
    control->setAccessibleDescription(spoken.description);
    const search::ControlGeometry& place = described.geometry;
    control->setGeometry(place.left, place.top, place.width, place.height);
    control->setFocusPolicy(described.tabStop ? Qt::StrongFocus : Qt::NoFocus);
    control->setObjectName(ControlName(described.id));
    if (!described.visible)
        control->hide();
    return control;
}

void MainWindow::CreateControls()
{
    // The group box comes first so that its three controls can be placed inside it.
    const auto index = [](ControlId id) { return static_cast<std::size_t>(id); };
    widgets_.assign(search::kControls.size(), nullptr);
    widgets_[index(ControlId::分组框1)] = CreateControl(search::Spec(ControlId::分组框1));
    for (const search::ControlSpec& described : search::kControls) {
        if (described.id != ControlId::分组框1)
            widgets_[index(described.id)] = CreateControl(described);
    }

    // Tab stops in the order the window data lists them.
    QWidget* previous = nullptr;
    for (const search::ControlSpec& described : search::kControls) {
        if (!described.tabStop)
            continue;
        if (previous != nullptr)
            setTabOrder(previous, Control(described.id));
        previous = Control(described.id);
    }

    const auto call = [this](void (search::EventHandlers::*handler)()) {
        return [this, handler] {
            if (handlers_ != nullptr)
                (handlers_->*handler)();
        };
    };
    connect(Button(), &QPushButton::clicked, this, call(&search::EventHandlers::OnSearchClicked));
    // Enter on the focused button clicks it, as Space does.
    Button()->installEventFilter(this);
    connect(Edit(ControlId::编辑框1), &QLineEdit::returnPressed, this, call(&search::EventHandlers::OnSearchClicked));
    // Every choice counts, also of the row already chosen: a hit reloads, a link copies again.
    connect(List(ControlId::超级列表框3), &ReportListView::rowChosen, this,
            call(&search::EventHandlers::OnHotKeywordChosen));
    connect(List(ControlId::超级列表框1), &ReportListView::rowChosen, this, call(&search::EventHandlers::OnHitChosen));
    connect(List(ControlId::超级列表框2), &ReportListView::rowChosen, this, call(&search::EventHandlers::OnLinkChosen));
    connect(Edit(ControlId::跳转地址), &QLineEdit::textChanged, this,
            call(&search::EventHandlers::OnJumpAddressChanged));
    connect(Picture(ControlId::图片框2), &PictureBox::leftPressed, this, &MainWindow::OpenInvitation);

    menus_ = new ListMenus(
        *List(ControlId::超级列表框1), *List(ControlId::超级列表框2),
        [this](search::RowAction action, int row) {
            if (handlers_ != nullptr)
                handlers_->OnRowAction(action, row);
        },
        this);
    searchHistory_ = new EntryHistory(*Edit(ControlId::编辑框1));
}

search::Controls& MainWindow::Controls()
{
    return *controls_;
}

void MainWindow::Bind(search::EventHandlers& handlers)
{
    handlers_ = &handlers;
}

void MainWindow::NotifyCreated()
{
    if (handlers_ != nullptr)
        handlers_->OnMainWindowCreated();
}

QWidget* MainWindow::Control(ControlId id) const
{
    const auto index = static_cast<std::size_t>(id);
    return index < widgets_.size() ? widgets_[index] : nullptr;
}

QPushButton* MainWindow::Button() const
{
    return qobject_cast<QPushButton*>(Control(ControlId::按钮1));
}

QGroupBox* MainWindow::GroupBox() const
{
    return qobject_cast<QGroupBox*>(Control(ControlId::分组框1));
}

ReportListView* MainWindow::List(ControlId id) const
{
    return qobject_cast<ReportListView*>(Control(id));
}

QLabel* MainWindow::Label(ControlId id) const
{
    return qobject_cast<QLabel*>(Control(id));
}

QLineEdit* MainWindow::Edit(ControlId id) const
{
    return qobject_cast<QLineEdit*>(Control(id));
}

PictureBox* MainWindow::Picture(ControlId id) const
{
    return qobject_cast<PictureBox*>(Control(id));
}

void MainWindow::ChangeBusy(bool busy)
{
    busyCount_ = busy ? busyCount_ + 1 : std::max(busyCount_ - 1, 0);
    if (busyCount_ > 0)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void MainWindow::JumpAddressWritten()
{
    if (handlers_ != nullptr)
        handlers_->OnJumpAddressChanged();
}

void MainWindow::BeginClosing()
{
    if (closing_)
        return;
    closing_ = true;
    if (handlers_ != nullptr)
        handlers_->OnClosing();
    controls_->Shutdown();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Button() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat()) {
            Button()->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    BeginClosing();
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!fitted_) {
        fitted_ = true;
        // The frame is known only once the window system has decorated the window.
        QTimer::singleShot(0, this, &MainWindow::FitOuterSize);
    }
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A window manager may report the frame only after the first show.
    if (fitted_ && !centredInFrame_)
        FitOuterSize();
}

void MainWindow::FitOuterSize()
{
    const QSize decoration = frameGeometry().size() - geometry().size();
    const QSize client = ClientSizeFor(decoration);
    if (client == size())
        return;
    setFixedSize(client);
    if (decoration.width() <= 0 && decoration.height() <= 0)
        return;
    // Centred once with the real frame; after that the user may move the window anywhere.
    centredInFrame_ = true;
    if (QScreen* screen = this->screen())
        move(PlacedTopLeft(screen->availableGeometry(), frameGeometry().size()));
}

void MainWindow::OpenInvitation()
{
    OpenOrCopy(invitationAddress_.toString(QUrl::FullyEncoded));
}

void MainWindow::ShowFeedback(const QString& text)
{
    feedback_->ShowNear(text, QCursor::pos(screen()));
}

void MainWindow::OpenOrCopy(const QString& address)
{
    if (OpenInBrowser(BrowsableAddress(address)))
        return;
    const QString copied = AddressForCopy(address);
    if (copied.isEmpty())
        return;
    PutOnClipboard(copied);
    ShowFeedback(QStringLiteral("无法打开浏览器，链接已复制"));
}

} // namespace app
