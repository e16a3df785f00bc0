#include "json_mapped_block.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace textaccess::json {

MappedBlock MappedBlock::Map([[maybe_unused]] std::size_t size)
{
#ifdef __linux__
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) {
        return {};
    }
    // Huge pages where the system offers them: touching a fresh page costs more than building a
    // node in it.
    madvise(address, size, MADV_HUGEPAGE);
    return MappedBlock(address, size);
#else
    return {};
#endif
}

MappedBlock& MappedBlock::operator=(MappedBlock&& other) noexcept
{
    if (this != &other) {
        Reset();
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void MappedBlock::Reset()
{
#ifdef __linux__
    if (address_ != nullptr) {
        munmap(address_, size_);
    }
#endif
    address_ = nullptr;
    size_ = 0;
}

} // namespace textaccess::json
