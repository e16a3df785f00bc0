#include "app/picture_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace app {

namespace {

// A raised dialog frame of two pixels, one pixel of face, then a sunken client edge of two.
constexpr int kOuterFrame = 2;
constexpr int kGap = 1;
constexpr int kInnerFrame = 2;

} // namespace

PictureBox::PictureBox(Border border, QWidget* parent) : QWidget(parent), border_(border)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::SetPictureBytes(const QByteArray& bytes)
{
    QPixmap picture;
    if (!bytes.isEmpty())
        picture.loadFromData(bytes);
    SetPicture(picture);
}

void PictureBox::SetPicture(const QPixmap& picture)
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
