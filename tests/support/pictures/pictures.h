#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include "text/text.h"

namespace support {

// `image` in `format` ("png", "jpeg", "bmp"); empty when Qt cannot write it.
text::Bytes EncodedPicture(const QImage& image, const char* format, bool progressive = false);
QImage FilledPicture(QSize size, QColor colour);
// A 5700 x 5700 progressive JPEG with detail in it (about 4 MB), made once: decoded whole it
// would take 126 MB.
const text::Bytes& LargeProgressiveJpeg();

} // namespace support
