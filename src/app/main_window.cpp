#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <limits>

#include "app/control_names.h"
#include "app/picture_box.h"
#include "app/report_list.h"
#include "app/resources.h"
#include "app/window_controls.h"
#include "app/window_geometry.h"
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
    label->setFocusPolicy(Qt::NoFocus);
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
    edit->setFocusPolicy(Qt::StrongFocus);
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    edit->setPalette(colours);
    edit->setText(content);
    edit->setCursorPosition(0);
    return edit;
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
        move(screen->geometry().topLeft() + CentredTopLeft(screen->geometry().size()));

    CreateControls();
    controls_ = std::make_unique<WindowControls>(*this);
}

MainWindow::~MainWindow()
{
    controls_->Shutdown();
}

void MainWindow::CreateControls()
{
    const QFont bold14 = WindowFont(14, true);
    const QFont bold16 = WindowFont(16, true);
    const QFont bold21 = WindowFont(21, true);
    const QString placeholderCaption = QStringLiteral("透明标签");

    // The group box comes first so that its three controls can be placed inside it.
    分组框1_ = new QGroupBox(QString(), this);
    分组框1_->setGeometry(16, 56, 240, 328);
    分组框1_->setFocusPolicy(Qt::NoFocus);

    图片框2_ = new PictureBox(PictureBox::Border::None, this);
    图片框2_->setGeometry(659, 513, 117, 43);
    图片框2_->SetPictureOnFirstShow(QStringLiteral(":/app/invite.png"));
    图片框2_->hide();

    透明标签4_ = MakeLabel(this, placeholderCaption, bold14, Qt::black, false);
    透明标签4_->setGeometry(456, 32, 144, 24);
    透明标签3_ = MakeLabel(this, placeholderCaption, bold14, Qt::black, false);
    透明标签3_->setGeometry(456, 8, 144, 24);

    超级列表框3_ = new ReportListView(
        new ReportListModel({QStringLiteral("全网热搜")}, search::Text(search::kDividerRow)), {148}, false, this);
    超级列表框3_->setGeometry(640, 64, 152, 448);

    透明标签2_ = MakeLabel(this, placeholderCaption, bold14, Qt::black, false);
    透明标签2_->setGeometry(648, 19, 144, 24);
    透明标签1_ = MakeLabel(this, QStringLiteral("点击上方连接即可复制地址到剪切板"), bold21, Qt::black, false);
    透明标签1_->setGeometry(128, 512, 360, 40);

    超级列表框2_ = new ReportListView(new ReportListModel({QStringLiteral("连接"), QStringLiteral("密码")}, {}),
                                      {430, 180}, true, this);
    超级列表框2_->setFont(bold14);
    超级列表框2_->horizontalHeader()->setFont(bold14);
    超级列表框2_->verticalHeader()->setDefaultSectionSize(QFontMetrics(bold14).height() + 4);
    超级列表框2_->setGeometry(15, 387, 616, 120);

    透明2_ = MakeLabel(分组框1_, QString(), bold16, kRed, true);
    透明2_->setGeometry(32, 312, 176, 32);
    图片框1_ = new PictureBox(PictureBox::Border::DoubleFrame, 分组框1_);
    图片框1_->setGeometry(26, 56, 184, 248);
    透明1_ = MakeLabel(分组框1_, QString(), bold16, kRed, true);
    透明1_->setGeometry(24, 16, 200, 40);

    按钮1_ = new QPushButton(QStringLiteral("搜索"), this);
    按钮1_->setFont(bold16);
    按钮1_->setAutoDefault(false);
    按钮1_->setDefault(false);
    按钮1_->setFocusPolicy(Qt::StrongFocus);
    按钮1_->setGeometry(304, 7, 96, 41);

    编辑框1_ = MakeEdit(this, QStringLiteral("搜索内容,不支持同音字"));
    编辑框1_->setGeometry(17, 12, 280, 32);
    跳转地址_ = MakeEdit(this, QString());
    跳转地址_->setGeometry(264, 360, 368, 20);
    跳转地址_->hide();

    超级列表框1_ = new ReportListView(
        new ReportListModel({QStringLiteral("类型"), QStringLiteral("名称"), QStringLiteral("跳转地址")}, {}),
        {80, 200, 80}, true, this);
    超级列表框1_->setGeometry(264, 64, 368, 320);

    for (ControlId id :
         {ControlId::图片框2, ControlId::透明标签4, ControlId::透明标签3, ControlId::超级列表框3, ControlId::透明标签2,
          ControlId::透明标签1, ControlId::超级列表框2, ControlId::透明2, ControlId::图片框1, ControlId::透明1,
          ControlId::按钮1, ControlId::编辑框1, ControlId::跳转地址, ControlId::分组框1, ControlId::超级列表框1})
        Control(id)->setObjectName(ControlName(id));

    // Tab stops in the order the window data lists them.
    setTabOrder(超级列表框3_, 超级列表框2_);
    setTabOrder(超级列表框2_, 按钮1_);
    setTabOrder(按钮1_, 编辑框1_);
    setTabOrder(编辑框1_, 跳转地址_);
    setTabOrder(跳转地址_, 超级列表框1_);

    const auto call = [this](void (search::EventHandlers::*handler)()) {
        return [this, handler] {
            if (handlers_ != nullptr)
                (handlers_->*handler)();
        };
    };
    connect(按钮1_, &QPushButton::clicked, this, call(&search::EventHandlers::OnSearchClicked));
    connect(编辑框1_, &QLineEdit::returnPressed, this, call(&search::EventHandlers::OnSearchClicked));
    connect(超级列表框3_, &ReportListView::currentRowChanged, this, call(&search::EventHandlers::OnHotKeywordChosen));
    connect(超级列表框1_, &ReportListView::currentRowChanged, this, call(&search::EventHandlers::OnHitChosen));
    // Choosing the chosen hit again reloads its page.
    connect(超级列表框1_, &ReportListView::currentRowPressedAgain, this, call(&search::EventHandlers::OnHitChosen));
    connect(超级列表框2_, &ReportListView::currentRowChanged, this, call(&search::EventHandlers::OnLinkChosen));
    connect(跳转地址_, &QLineEdit::textChanged, this, call(&search::EventHandlers::OnJumpAddressChanged));
    connect(图片框2_, &PictureBox::leftPressed, this, &MainWindow::OpenInvitation);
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
    switch (id) {
    case ControlId::图片框2:
        return 图片框2_;
    case ControlId::透明标签4:
        return 透明标签4_;
    case ControlId::透明标签3:
        return 透明标签3_;
    case ControlId::超级列表框3:
        return 超级列表框3_;
    case ControlId::透明标签2:
        return 透明标签2_;
    case ControlId::透明标签1:
        return 透明标签1_;
    case ControlId::超级列表框2:
        return 超级列表框2_;
    case ControlId::透明2:
        return 透明2_;
    case ControlId::图片框1:
        return 图片框1_;
    case ControlId::透明1:
        return 透明1_;
    case ControlId::按钮1:
        return 按钮1_;
    case ControlId::编辑框1:
        return 编辑框1_;
    case ControlId::跳转地址:
        return 跳转地址_;
    case ControlId::分组框1:
        return 分组框1_;
    case ControlId::超级列表框1:
        return 超级列表框1_;
    }
    return nullptr;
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
        move(screen->geometry().topLeft() + CentredTopLeft(screen->geometry().size()));
}

void MainWindow::OpenInvitation() const
{
    // Only a web address is handed to the browser; the result is not examined.
    const QString scheme = invitationAddress_.scheme().toLower();
    if (invitationAddress_.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(invitationAddress_);
}

} // namespace app
