#include "json_arena.h"

#include <algorithm>
#include <new>
#include <utility>

#include "json_workspace.h"

namespace textaccess::json {
namespace {

// Blocks from this size up come from the system in the SystemPages supply.
constexpr std::size_t kSystemBlock = std::size_t{2} << 20;
// The largest block a thread keeps for its next tree: that of a text of 16 MiB.
constexpr std::size_t kMaxSpareBlock = std::size_t{64} << 20;
constexpr std::size_t kBlockAlignment = 16;

} // namespace

Arena::Arena(std::size_t sizeHint, std::size_t budget, BlockSupply supply)
    : budget_(budget), supply_(supply),
      nextBlockSize_(std::max<std::size_t>(budget != 0 ? std::min(sizeHint, budget) : sizeHint, 1024))
{
}

Arena::~Arena()
{
    for (const HeapBlock& block : heapBlocks_) {
        ::operator delete(block.address, std::align_val_t(kBlockAlignment));
    }
    // The largest system block may serve the thread's next tree; the others are unmapped by their owners.
    Workspace* workspace = ThreadWorkspace();
    if (workspace == nullptr) {
        return;
    }
    for (MappedBlock& block : systemBlocks_) {
        if (block.Size() > workspace->spare.Size() && block.Size() <= kMaxSpareBlock) {
            workspace->spare = std::move(block);
        }
    }
}

void* Arena::AllocateInNewBlock(std::size_t bytes, std::size_t alignment)
{
    // Blocks double, so that a tree of any size takes few of them.
    const std::size_t size = std::max(nextBlockSize_, bytes + alignment);
    nextBlockSize_ = size * 2;
    void* address = nullptr;
    std::size_t blockSize = size;
    if (supply_ == BlockSupply::SystemPages && size >= kSystemBlock) {
        Workspace* workspace = ThreadWorkspace();
        MappedBlock block;
        if (workspace != nullptr && workspace->spare.Size() >= size) {
            block = std::move(workspace->spare);
        } else {
            block = MappedBlock::Map(size);
        }
        if (block) {
            address = block.Address();
            blockSize = block.Size();
            systemBlocks_.push_back(std::move(block));
        }
    }
    if (address == nullptr) {
        address = ::operator new(size, std::align_val_t(kBlockAlignment));
        heapBlocks_.push_back({address, size});
    }
    next_ = static_cast<char*>(address);
    end_ = next_ + blockSize;
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(next_) + alignment - 1) & ~(alignment - 1);
    next_ = reinterpret_cast<char*>(at + bytes);
    return reinterpret_cast<void*>(at);
}

} // namespace textaccess::json
