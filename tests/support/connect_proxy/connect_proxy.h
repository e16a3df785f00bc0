#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace support {

// A small HTTP proxy on 127.0.0.1: CONNECT opens a tunnel to the loopback host and port named
// (to a TLS server behind it); any other request is answered by the proxy itself with 200
// "proxied", never forwarded. Stops promptly when destroyed.
class ConnectProxy
{
public:
    ConnectProxy();
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    int Port() const;
    std::string Address() const; // "127.0.0.1:<port>"
    // The head of each request the proxy received (request line and header lines), in order.
    std::vector<std::string> Heads() const;
    bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace support
