#include "app/picture_box.h"

#include <QAccessibleWidget>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <utility>

#include "app/picture_decoder.h"

namespace app {

namespace {

// A raised dialog frame of two pixels, one pixel of face, then a sunken client edge of two.
constexpr int kOuterFrame = 2;
constexpr int kGap = 1;
constexpr int kInnerFrame = 2;

// A picture box for screen readers: a graphic, or a button with a press action when pressable.
// It never takes the keyboard focus, so it stays out of the tab order.
class AccessiblePicture : public QAccessibleWidget
{
public:
    explicit AccessiblePicture(PictureBox* box)
        : QAccessibleWidget(box, box->Pressable() ? QAccessible::Button : QAccessible::Graphic)
    {
    }

    QStringList actionNames() const override { return Box()->Pressable() ? QStringList{pressAction()} : QStringList(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction() && Box()->Pressable())
            Box()->Press();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PictureBox* Box() const { return static_cast<PictureBox*>(widget()); }
};

QAccessibleInterface* AccessiblePictureFactory(const QString&, QObject* object)
{
    if (auto* box = qobject_cast<PictureBox*>(object))
        return new AccessiblePicture(box);
    return nullptr;
}

} // namespace

PictureBox::PictureBox(Border border, QWidget* parent) : QWidget(parent), border_(border)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&AccessiblePictureFactory);
        return true;
    }();
    (void)accessible;
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::Press()
{
    if (isVisible())
        emit leftPressed();
}

PictureBox::~PictureBox()
{
    decoder_.reset();
}

void PictureBox::SetPictureBytes(text::Bytes bytes)
{
    // Decoded at the device pixels the box covers, so a scaled screen shows it sharp.
    const qreal scale = devicePixelRatioF();
    const QSize inner = InnerRect().size();
    Decode(std::move(bytes), QSize(qRound(inner.width() * scale), qRound(inner.height() * scale)));
}

void PictureBox::SetPictureOnFirstShow(QString path)
{
    pictureOnFirstShow_ = std::move(path);
    if (isVisible())
        ReadPictureOnFirstShow();
}

void PictureBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ReadPictureOnFirstShow();
}

void PictureBox::ReadPictureOnFirstShow()
{
    if (pictureOnFirstShow_.isEmpty())
        return;
    QFile file(std::exchange(pictureOnFirstShow_, QString()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    Decode(text::Bytes(data.begin(), data.end()), QSize());
}

void PictureBox::Decode(text::Bytes bytes, QSize size)
{
    const std::uint64_t ticket = ++ticket_;
    decodedScale_ = size.isValid() ? devicePixelRatioF() : 1.0;
    ShowPicture(QPixmap());
    decoding_ = !bytes.empty();
    if (!decoding_)
        return;
    if (!decoder_) {
        decoder_ = std::make_unique<PictureDecoder>([this](std::uint64_t done, QImage picture) {
            QMetaObject::invokeMethod(
                this, [this, done, picture = std::move(picture)] { Decoded(done, picture); }, Qt::QueuedConnection);
        });
    }
    decoder_->Decode(ticket, std::move(bytes), size);
}

void PictureBox::Decoded(std::uint64_t ticket, const QImage& picture)
{
    // A picture asked for before the newest one is dropped.
    if (ticket != ticket_)
        return;
    decoding_ = false;
    QPixmap shown = QPixmap::fromImage(picture);
    shown.setDevicePixelRatio(decodedScale_);
    ShowPicture(shown);
}

void PictureBox::SetPicture(const QPixmap& picture)
{
    // Replaces any picture still being decoded.
    ++ticket_;
    decoding_ = false;
    ShowPicture(picture);
}

void PictureBox::ShowPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

QRect PictureBox::InnerRect() const
{
    const int inset = border_ == Border::DoubleFrame ? kOuterFrame + kGap + kInnerFrame : 0;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (border_ == Border::DoubleFrame) {
        qDrawWinPanel(&painter, rect(), palette(), false);
        const int inset = kOuterFrame + kGap;
        qDrawWinPanel(&painter, rect().adjusted(inset, inset, -inset, -inset), palette(), true);
    }
    if (!picture_.isNull())
        painter.drawPixmap(InnerRect(), picture_);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit leftPressed();
    QWidget::mousePressEvent(event);
}

} // namespace app
