#pragma once

#include <QPixmap>
#include <QWidget>

namespace app {

// Shows a picture stretched to the area inside its border, aspect ratio not kept.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    enum class Border { None, DoubleFrame };

    explicit PictureBox(Border border, QWidget* parent = nullptr);

    // Bytes that do not decode as a picture leave the box empty.
    void SetPictureBytes(const QByteArray& bytes);
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }
    QRect InnerRect() const;

signals:
    void leftPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Border border_;
    QPixmap picture_;
};

} // namespace app
