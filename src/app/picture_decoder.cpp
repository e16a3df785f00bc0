#include "app/picture_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace app {

QImage DecodePicture(const text::Bytes& bytes, QSize size)
{
    if (bytes.empty() || (size.isValid() && size.isEmpty()))
        return {};
    // Read in place: the bytes are not copied.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kPictureAllocationLimitMb);
    if (!reader.size().isValid())
        return {};
    if (size.isValid())
        reader.setScaledSize(size);
    QImage picture = reader.read();
    if (!picture.isNull() && size.isValid() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

PictureDecoder::PictureDecoder(Done done) : done_(std::move(done)), thread_([this] { Run(); }) {}

PictureDecoder::~PictureDecoder()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    thread_.join();
}

void PictureDecoder::Decode(std::uint64_t ticket, text::Bytes bytes, QSize size)
{
    std::optional<Request> replaced; // freed outside the lock
    {
        const std::lock_guard lock(mutex_);
        replaced.swap(pending_);
        pending_ = Request{ticket, std::move(bytes), size};
    }
    wake_.notify_all();
}

void PictureDecoder::Run()
{
    for (;;) {
        std::optional<Request> request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_)
                return;
            request.swap(pending_);
        }
        QImage picture = DecodePicture(request->bytes, request->size);
        // The bytes go here, on this thread, not on the caller's.
        request->bytes = {};
        done_(request->ticket, std::move(picture));
    }
}

} // namespace app
