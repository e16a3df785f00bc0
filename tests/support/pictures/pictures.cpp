#include "support/pictures/pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

namespace support {

text::Bytes EncodedPicture(const QImage& image, const char* format, bool progressive)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return {};
    return text::Bytes(data.begin(), data.end());
}

QImage FilledPicture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

const text::Bytes& LargeProgressiveJpeg()
{
    static const text::Bytes bytes = [] {
        QImage image(5700, 5700, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255);
        }
        return EncodedPicture(image, "jpeg", true);
    }();
    return bytes;
}

} // namespace support
