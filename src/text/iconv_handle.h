#pragma once

#include <iconv.h>

#include <memory>
#include <string>

namespace text {

// One iconv conversion descriptor, closed when the handle goes away.
class IconvHandle
{
public:
    IconvHandle(const char* to, const char* from);
    bool Valid() const { return handle_ != nullptr; }

    enum class Result { Done, Invalid, Incomplete, Full };
    // Converts as much as possible; advances the pointers and counts like iconv(3).
    Result Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft);
    // Writes what the state still holds, at the end of the input.
    Result Flush(char*& out, std::size_t& outLeft);
    void Reset();

private:
    struct Closer
    {
        void operator()(void* cd) const;
    };
    std::unique_ptr<void, Closer> handle_;
};

} // namespace text
