#pragma once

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
    // `budget`: the most bytes the arena takes from its supply, 0 for no limit.
    explicit Arena(std::size_t sizeHint = 0, std::size_t budget = 0, BlockSupply supply = kDefaultBlockSupply);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    Value* New(Kind kind);
    Value* NewNumber(double number);
    Value* NewString(std::string_view string);
    std::string_view Copy(std::string_view bytes);
    std::pmr::memory_resource* Resource() { return &resource_; }

    // Bytes taken from the supply so far.
    std::size_t Taken() const { return blocks_.Taken(); }
    std::size_t Budget() const { return blocks_.Budget(); }
    void SetBudget(std::size_t budget) { blocks_.SetBudget(budget); }

private:
    class BlockSource : public std::pmr::memory_resource
    {
    public:
        BlockSource(std::size_t budget, BlockSupply supply) : budget_(budget), supply_(supply) {}
        std::size_t Taken() const { return taken_; }
        std::size_t Budget() const { return budget_; }
        void SetBudget(std::size_t budget) { budget_ = budget; }

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        std::size_t budget_;
        BlockSupply supply_;
        std::size_t taken_ = 0;
        // A reused block may be larger than asked for; its own size is what goes back.
        std::vector<MappedBlock> systemBlocks_;
    };

    BlockSource blocks_;
    std::pmr::monotonic_buffer_resource resource_;
};

} // namespace textaccess::json
