#pragma once

#include <cstddef>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "json_value.h"

namespace textaccess::json {

// Where every node, string and container of one tree lives; released in one piece.
class Arena
{
public:
    explicit Arena(std::size_t sizeHint = 0);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    Value* New(Kind kind);
    Value* NewNumber(double number);
    Value* NewString(std::string_view string);
    std::string_view Copy(std::string_view bytes);
    std::pmr::memory_resource* Resource() { return &resource_; }

private:
    // Where the arena's blocks come from: large ones straight from the system, on huge pages where
    // the system offers them, because touching a fresh page costs more than building a node in it.
    class BlockSource : public std::pmr::memory_resource
    {
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

        struct SystemBlock {
            void* address;
            std::size_t size;
        };
        // A reused block may be larger than asked for; its own size is what goes back.
        std::vector<SystemBlock> systemBlocks_;
    };

    BlockSource blocks_;
    std::pmr::monotonic_buffer_resource resource_;
};

} // namespace textaccess::json
