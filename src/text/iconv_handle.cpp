#include "iconv_handle.h"

#include <cerrno>

namespace text {

void IconvHandle::Closer::operator()(void* cd) const
{
    iconv_close(static_cast<iconv_t>(cd));
}

IconvHandle::IconvHandle(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        handle_.reset(cd);
    }
}

IconvHandle::Result IconvHandle::Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft)
{
    char* src = const_cast<char*>(in); // iconv(3) takes char** but never writes the input
    const std::size_t rc = iconv(static_cast<iconv_t>(handle_.get()), &src, &inLeft, &out, &outLeft);
    in = src;
    if (rc != static_cast<std::size_t>(-1)) {
        return Result::Done;
    }
    switch (errno) {
    case E2BIG:
        return Result::Full;
    case EINVAL:
        return Result::Incomplete;
    default:
        return Result::Invalid;
    }
}

IconvHandle::Result IconvHandle::Flush(char*& out, std::size_t& outLeft)
{
    const std::size_t rc = iconv(static_cast<iconv_t>(handle_.get()), nullptr, nullptr, &out, &outLeft);
    if (rc != static_cast<std::size_t>(-1)) {
        return Result::Done;
    }
    return errno == E2BIG ? Result::Full : Result::Invalid;
}

void IconvHandle::Reset()
{
    iconv(static_cast<iconv_t>(handle_.get()), nullptr, nullptr, nullptr, nullptr);
}

} // namespace text
