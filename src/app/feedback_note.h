#pragma once

#include <QLabel>
#include <QTimer>

namespace app {

// A short line shown for a moment near the pointer ("已复制"): never modal, never takes the
// focus or a click, and read out by screen readers as an alert.
class FeedbackNote : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kShownMs = 1500;

    explicit FeedbackNote(QWidget* owner);

    // Shows `text` beside `pointer` (global), inside the free area of the pointer's screen.
    void ShowNear(const QString& text, QPoint pointer);

private:
    QTimer hide_;
};

} // namespace app
