#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <string_view>
#include <vector>

#include "json_mapped_block.h"
#include "json_value.h"

namespace textaccess::json {

// Where an arena's large blocks come from. Heap is the plain reference; SystemPages maps them from
// the system (huge pages where offered) and lets the thread reuse the largest one for its next tree.
enum class BlockSupply { Heap, SystemPages };

#ifdef __linux__
inline constexpr BlockSupply kDefaultBlockSupply = BlockSupply::SystemPages;
#else
inline constexpr BlockSupply kDefaultBlockSupply = BlockSupply::Heap;
#endif

// Thrown by an arena asked for more than its budget.
struct BudgetExceeded : std::bad_alloc
{
    const char* what() const noexcept override { return "JSON document over its memory budget"; }
};

// Where every node, string and container of one tree lives: bytes handed out one after another
// from blocks of growing size, all released together.
class Arena
{
public:
    // `budget`: the most bytes the tree may take, 0 for no limit.
    explicit Arena(std::size_t sizeHint = 0, std::size_t budget = 0, BlockSupply supply = kDefaultBlockSupply);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    Value* New(Kind kind) { return new (Allocate(sizeof(Value), alignof(Value))) Value(kind); }
    Value* NewNumber(double number)
    {
        Value* value = New(Kind::Number);
        value->number = number;
        return value;
    }
    Value* NewString(std::string_view string)
    {
        Value* value = New(Kind::String);
        value->chars = Copy(string).data();
        value->size = static_cast<std::uint32_t>(string.size());
        return value;
    }
    std::string_view Copy(std::string_view bytes)
    {
        if (bytes.empty()) {
            return {};
        }
        char* copy = static_cast<char*>(Allocate(bytes.size(), 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        return {copy, bytes.size()};
    }

    // Every allocation of the tree comes through here, so that the budget sees it.
    void* Allocate(std::size_t bytes, std::size_t alignment)
    {
        Charge(bytes);
        const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(next_) + alignment - 1) & ~(alignment - 1);
        if (next_ == nullptr ||
            bytes > reinterpret_cast<std::uintptr_t>(end_) - std::min(at, reinterpret_cast<std::uintptr_t>(end_))) {
            return AllocateInNewBlock(bytes, alignment);
        }
        next_ = reinterpret_cast<char*>(at + bytes);
        return reinterpret_cast<void*>(at);
    }
    // Memory a parse holds outside the arena while it runs counts against the same budget.
    void Charge(std::size_t bytes)
    {
        if (budget_ != 0 && bytes > budget_ - std::min(budget_, used_)) {
            throw BudgetExceeded();
        }
        used_ += bytes;
    }
    void Refund(std::size_t bytes) { used_ -= std::min(used_, bytes); }
    // For containers of the standard library that live in the arena.
    std::pmr::memory_resource* Resource() { return &counted_; }

    // Bytes the tree has taken so far: what its pages hold, not what was reserved for them.
    std::size_t Taken() const { return used_; }
    std::size_t Budget() const { return budget_; }
    void SetBudget(std::size_t budget) { budget_ = budget; }

private:
    void* AllocateInNewBlock(std::size_t bytes, std::size_t alignment);

    class Counted : public std::pmr::memory_resource
    {
    public:
        explicit Counted(Arena& arena) : arena_(arena) {}

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override
        {
            return arena_.Allocate(bytes, alignment);
        }
        // Released with the arena.
        void do_deallocate(void*, std::size_t, std::size_t) override {}
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        Arena& arena_;
    };

    struct HeapBlock
    {
        void* address;
        std::size_t size;
    };

    std::size_t budget_;
    std::size_t used_ = 0;
    BlockSupply supply_;
    std::size_t nextBlockSize_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::vector<HeapBlock> heapBlocks_;
    std::vector<MappedBlock> systemBlocks_;
    Counted counted_{*this};
};

} // namespace textaccess::json
