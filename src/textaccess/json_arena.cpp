#include "json_arena.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "json_workspace.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace textaccess::json {
namespace {

constexpr std::size_t kSystemBlock = std::size_t{2} << 20;

} // namespace

void* Arena::BlockSource::do_allocate(std::size_t bytes, std::size_t alignment)
{
#ifdef __linux__
    if (bytes >= kSystemBlock) {
        Workspace* workspace = ThreadWorkspace();
        std::size_t size = bytes;
        void* block = nullptr;
        if (workspace != nullptr && workspace->spareSize >= bytes) {
            block = std::exchange(workspace->spareBlock, nullptr);
            size = std::exchange(workspace->spareSize, 0);
        } else {
            block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) {
                throw std::bad_alloc();
            }
            madvise(block, bytes, MADV_HUGEPAGE);
        }
        systemBlocks_.push_back({block, size});
        return block;
    }
#endif
    return ::operator new(bytes, std::align_val_t(alignment));
}

void Arena::BlockSource::do_deallocate(void* block, [[maybe_unused]] std::size_t bytes, std::size_t alignment)
{
#ifdef __linux__
    if (bytes >= kSystemBlock) {
        const auto it = std::find_if(systemBlocks_.begin(), systemBlocks_.end(),
                                     [&](const SystemBlock& b) { return b.address == block; });
        const std::size_t size = it->size;
        systemBlocks_.erase(it);
        Workspace* workspace = ThreadWorkspace();
        if (workspace != nullptr && size > workspace->spareSize) {
            workspace->ReleaseSpare();
            workspace->spareBlock = block;
            workspace->spareSize = size;
        } else {
            munmap(block, size);
        }
        return;
    }
#endif
    ::operator delete(block, std::align_val_t(alignment));
}

Arena::Arena(std::size_t sizeHint) : resource_(std::max<std::size_t>(sizeHint, 1024), &blocks_) {}

Value* Arena::New(Kind kind)
{
    return new (resource_.allocate(sizeof(Value), alignof(Value))) Value(kind);
}

Value* Arena::NewNumber(double number)
{
    Value* value = New(Kind::Number);
    value->number = number;
    return value;
}

Value* Arena::NewString(std::string_view string)
{
    Value* value = New(Kind::String);
    value->string = Copy(string);
    return value;
}

std::string_view Arena::Copy(std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    char* copy = static_cast<char*>(resource_.allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
}
} // namespace textaccess::json
