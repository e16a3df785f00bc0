#pragma once

#include <cstdint>
#include <functional>

namespace textaccess::json {

// Asked now and then while a text is parsed and its tree built; true stops the parse.
using CancelCheck = std::function<bool()>;

// Thrown out of a parse whose CancelCheck said stop.
struct ParseCancelled
{
};

// Asks the check once every few thousand values, so that asking costs nothing measurable.
class CancelPoll
{
public:
    explicit CancelPoll(const CancelCheck& check) : check_(check) {}

    void Tick()
    {
        if (--countdown_ == 0) {
            countdown_ = kEvery;
            Now();
        }
    }

    void Now() const
    {
        if (check_ && check_()) {
            throw ParseCancelled{};
        }
    }

private:
    static constexpr std::uint32_t kEvery = 4096;
    const CancelCheck& check_;
    std::uint32_t countdown_ = kEvery;
};

} // namespace textaccess::json
