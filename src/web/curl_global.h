#pragma once

#include <memory>
#include <string>

namespace web {

namespace detail {
struct ProcessNetwork;
}

// Initialises libcurl for the process while it lives, and keeps what transfers may reuse:
// connections, DNS answers and TLS sessions (never cookies, headers or options). Create one in
// main (and in each test main) before any thread starts a transfer; it must outlive them all.
class CurlGlobal
{
public:
    struct Options
    {
        bool reuseConnections = true;
        // PEM certificates trusted besides the system's (a test CA); empty in the program.
        std::string extraTrustedPem{};
    };

    CurlGlobal();
    explicit CurlGlobal(Options options);
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    bool Ready() const { return ready_; }

private:
    bool ready_;
    std::unique_ptr<detail::ProcessNetwork> network_;
};

} // namespace web
