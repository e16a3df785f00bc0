#include "app/feedback_note.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace app {

namespace {

// Below and to the right of the pointer, clear of its arrow.
constexpr QPoint kOffset{12, 18};

} // namespace

FeedbackNote::FeedbackNote(QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FeedbackNote"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    setMargin(4);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    hide_.setSingleShot(true);
    hide_.setInterval(kShownMs);
    connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
}

void FeedbackNote::ShowNear(const QString& text, QPoint pointer)
{
    setText(text);
    adjustSize();
    QPoint at = pointer + kOffset;
    if (const QScreen* screen = QGuiApplication::screenAt(pointer) ? QGuiApplication::screenAt(pointer)
                                                                   : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(at);
    show();
    raise();
    hide_.start();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace app
