#pragma once

#include <cstddef>
#include <utility>

namespace textaccess::json {

// Owns one block of anonymous memory mapped from the system; unmapped when the owner goes.
class MappedBlock
{
public:
    MappedBlock() = default;
    // An empty block when the system refuses.
    static MappedBlock Map(std::size_t size);
    MappedBlock(MappedBlock&& other) noexcept
        : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    MappedBlock& operator=(MappedBlock&& other) noexcept;
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;
    ~MappedBlock() { Reset(); }

    void* Address() const { return address_; }
    std::size_t Size() const { return size_; }
    explicit operator bool() const { return address_ != nullptr; }
    void Reset();

private:
    MappedBlock(void* address, std::size_t size) : address_(address), size_(size) {}

    void* address_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace textaccess::json
