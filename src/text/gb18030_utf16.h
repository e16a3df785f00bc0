#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// GB18030 text decoded into UTF-16 for the regular expression engine, with enough of each unit's
// byte offset kept to cut matched texts out of the original bytes.
namespace text {

// A fixed-size array left uninitialised on allocation: every element is written once after.
template <typename T>
class RawArray
{
public:
    void Allocate(std::size_t n)
    {
        data_.reset(new T[n]);
        size_ = n;
    }
    void Shrink(std::size_t n) { size_ = std::min(n, size_); }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    const T* begin() const { return data_.get(); }
    const T* end() const { return data_.get() + size_; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
};

inline constexpr std::size_t kCheckpointEvery = 16;

struct Utf16WithOffsets
{
    RawArray<char16_t> utf16;
    // checkpoints[k]: byte offset of the character that holds unit 16 k (the end for the last).
    RawArray<std::uint32_t> checkpoints;
    // Some character lies beyond U+FFFF: code units and code points differ.
    bool hasSurrogates = false;
};

// How the decoder walks the text: the fastest way this processor has, sixteen bytes at a time
// with SSE2 only, or one character at a time (the reference, which the others must equal; the
// tests compare them).
enum class DecodeSteps { Fastest, Sse2, OneByOne };

// False at the first sequence that is not a mapped GB18030 character (the caller then converts
// the text the tolerant way); the result never holds a lone surrogate.
bool DecodeGb18030WithOffsets(std::string_view gbk, Utf16WithOffsets& out, DecodeSteps steps = DecodeSteps::Fastest);

} // namespace text
