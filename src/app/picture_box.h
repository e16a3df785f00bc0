#pragma once

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "text/text.h"

namespace app {

class PictureDecoder;

// Shows a picture stretched to the area inside its border, aspect ratio not kept.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    enum class Border { None, DoubleFrame };

    explicit PictureBox(Border border, QWidget* parent = nullptr);
    ~PictureBox() override;

    // Empties the box at once and decodes `bytes` on a worker, scaled to the inner area; the
    // picture appears when it is done. Bytes that do not decode as a picture leave the box empty.
    void SetPictureBytes(text::Bytes bytes);
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }
    QRect InnerRect() const;
    // True from SetPictureBytes until its picture (or its failure) has arrived.
    bool Decoding() const { return decoding_; }

signals:
    void leftPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Decoded(std::uint64_t ticket, const QImage& picture);

    Border border_;
    QPixmap picture_;
    std::uint64_t ticket_ = 0;
    bool decoding_ = false;
    // Made on first use; destroyed (joined) before the widget, so no result arrives for a gone box.
    std::unique_ptr<PictureDecoder> decoder_;
};

} // namespace app
