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

    // Empties the box at once and decodes `bytes` on a worker, scaled to the device pixels of the
    // inner area; the picture appears when it is done. Bytes that do not decode as a picture leave the box empty.
    void SetPictureBytes(text::Bytes bytes);
    void SetPicture(const QPixmap& picture);
    // The picture of the file or resource at `path`, at its own size, read and decoded on the
    // worker once the box is first shown: a box that stays hidden costs nothing (Qt loads every
    // image plugin for the first picture it reads).
    void SetPictureOnFirstShow(QString path);
    const QPixmap& Picture() const { return picture_; }
    // A pressable box is a button to screen readers, whose press action presses it.
    void SetPressable(bool pressable) { pressable_ = pressable; }
    bool Pressable() const { return pressable_; }
    // A left press, as by the mouse; only while the box is shown.
    void Press();
    QRect InnerRect() const;
    // True from SetPictureBytes until its picture (or its failure) has arrived.
    bool Decoding() const { return decoding_; }

signals:
    void leftPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Empties the box and decodes `bytes` at `size` (invalid: the picture's own size) on the worker.
    void Decode(text::Bytes bytes, QSize size);
    void Decoded(std::uint64_t ticket, const QImage& picture);
    void ReadPictureOnFirstShow();
    void ShowPicture(const QPixmap& picture);

    Border border_;
    QPixmap picture_;
    QString pictureOnFirstShow_;
    std::uint64_t ticket_ = 0;
    // Device pixels per box pixel of the picture being decoded.
    qreal decodedScale_ = 1.0;
    bool decoding_ = false;
    bool pressable_ = false;
    // Made on first use; destroyed (joined) before the widget, so no result arrives for a gone box.
    std::unique_ptr<PictureDecoder> decoder_;
};

} // namespace app
