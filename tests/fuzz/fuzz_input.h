#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Cuts a fuzz input into leading control bytes and NUL-separated texts.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size)
    {
    }

    // The next byte, 0 once the input is used up.
    std::uint8_t TakeByte()
    {
        if (rest_.empty()) {
            return 0;
        }
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }

    // The bytes up to the next NUL (which is dropped), empty once the input is used up.
    std::string_view TakeText()
    {
        const std::size_t nul = rest_.find('\0');
        const std::string_view piece = rest_.substr(0, nul);
        rest_.remove_prefix(nul == std::string_view::npos ? rest_.size() : nul + 1);
        return piece;
    }

    std::string_view Rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Stops the run on a broken property, loudly, so libFuzzer keeps the input.
inline void FuzzCheck(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}
