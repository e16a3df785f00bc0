#pragma once

#include <algorithm>
#include <cstddef>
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

// Where every node, string and container of one tree lives; released in one piece.
class Arena
{
public:
    // `budget`: the most bytes the tree may take, 0 for no limit.
    explicit Arena(std::size_t sizeHint = 0, std::size_t budget = 0, BlockSupply supply = kDefaultBlockSupply);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    Value* New(Kind kind);
    Value* NewNumber(double number);
    Value* NewString(std::string_view string);
    std::string_view Copy(std::string_view bytes);
    // Every allocation of the tree comes through here, so that the budget sees it.
    void* Allocate(std::size_t bytes, std::size_t alignment)
    {
        Charge(bytes);
        return resource_.allocate(bytes, alignment);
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
    class BlockSource : public std::pmr::memory_resource
    {
    public:
        explicit BlockSource(BlockSupply supply) : supply_(supply) {}

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        BlockSupply supply_;
        // A reused block may be larger than asked for; its own size is what goes back.
        std::vector<MappedBlock> systemBlocks_;
    };

    class Counted : public std::pmr::memory_resource
    {
    public:
        explicit Counted(Arena& arena) : arena_(arena) {}

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override { return arena_.Allocate(bytes, alignment); }
        // Released with the arena.
        void do_deallocate(void*, std::size_t, std::size_t) override {}
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        Arena& arena_;
    };

    std::size_t budget_;
    std::size_t used_ = 0;
    BlockSource blocks_;
    std::pmr::monotonic_buffer_resource resource_;
    Counted counted_{*this};
};

} // namespace textaccess::json
