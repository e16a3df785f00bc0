#include "json_arena.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "json_workspace.h"

namespace textaccess::json {
namespace {

// Blocks from this size up come from the system in the SystemPages supply.
constexpr std::size_t kSystemBlock = std::size_t{2} << 20;
// The largest block a thread keeps for its next tree: that of a text of 16 MiB.
constexpr std::size_t kMaxSpareBlock = std::size_t{64} << 20;

} // namespace

void* Arena::BlockSource::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (supply_ == BlockSupply::SystemPages && bytes >= kSystemBlock) {
        Workspace* workspace = ThreadWorkspace();
        MappedBlock block;
        if (workspace != nullptr && workspace->spare.Size() >= bytes) {
            block = std::move(workspace->spare);
        } else {
            block = MappedBlock::Map(bytes);
        }
        if (block) {
            void* address = block.Address();
            systemBlocks_.push_back(std::move(block));
            return address;
        }
    }
    return ::operator new(bytes, std::align_val_t(alignment));
}

void Arena::BlockSource::do_deallocate(void* block, [[maybe_unused]] std::size_t bytes, std::size_t alignment)
{
    const auto it = std::find_if(systemBlocks_.begin(), systemBlocks_.end(),
                                 [&](const MappedBlock& b) { return b.Address() == block; });
    if (it == systemBlocks_.end()) {
        ::operator delete(block, std::align_val_t(alignment));
        return;
    }
    MappedBlock released = std::move(*it);
    systemBlocks_.erase(it);
    Workspace* workspace = ThreadWorkspace();
    if (workspace != nullptr && released.Size() > workspace->spare.Size() && released.Size() <= kMaxSpareBlock) {
        workspace->spare = std::move(released);
    }
}

Arena::Arena(std::size_t sizeHint, std::size_t budget, BlockSupply supply)
    : budget_(budget), blocks_(supply),
      resource_(std::max<std::size_t>(budget != 0 ? std::min(sizeHint, budget) : sizeHint, 1024), &blocks_)
{
}

Value* Arena::New(Kind kind)
{
    return new (Allocate(sizeof(Value), alignof(Value))) Value(kind);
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
    const std::string_view copy = Copy(string);
    value->chars = copy.data();
    value->size = static_cast<std::uint32_t>(copy.size());
    return value;
}

std::string_view Arena::Copy(std::string_view bytes)
{
    if (bytes.empty()) {
        return {};
    }
    char* copy = static_cast<char*>(Allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
}

} // namespace textaccess::json
