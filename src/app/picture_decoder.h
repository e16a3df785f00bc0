#pragma once

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "text/text.h"

namespace app {

// Memory a decode may allocate for one picture, in megabytes; a picture that needs more stays empty.
inline constexpr int kPictureAllocationLimitMb = 32;

// `bytes` decoded and scaled to exactly `size` (aspect ratio not kept), or at the picture's own
// size when `size` is invalid. Formats that can decode at a smaller scale (JPEG, PNG) do; the
// others decode whole within the allocation limit. A null image when the bytes are no picture or
// would need more memory.
QImage DecodePicture(const text::Bytes& bytes, QSize size);

// Decodes pictures on a thread of its own, one at a time. A request that has not started yet is
// replaced by a newer one. The destructor waits for the decode under way and joins the thread.
class PictureDecoder
{
public:
    // Called on the decoder's thread with the request's ticket and its picture.
    using Done = std::function<void(std::uint64_t ticket, QImage picture)>;

    explicit PictureDecoder(Done done);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    void Decode(std::uint64_t ticket, text::Bytes bytes, QSize size);

private:
    struct Request
    {
        std::uint64_t ticket;
        text::Bytes bytes;
        QSize size;
    };

    void Run();

    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> pending_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the rest exists
};

} // namespace app
