#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace support {

// A socket listening on 127.0.0.1 at an ephemeral port, which it writes to `port`, with room for
// `backlog` connections not yet accepted; -1 when it cannot listen.
int ListenOnLoopback(int backlog, int& port);
// A socket connected to 127.0.0.1:`port`; -1 when the connection fails.
int ConnectToLoopback(int port);

// A TCP server on 127.0.0.1 with an ephemeral port that runs `serve` on a thread of its own for
// each connection it accepts; `serve` owns the socket and closes it. Destruction wakes every wait
// made through the server, then joins the acceptor and each connection's thread, so `serve` must
// return once a wait says the server is going away. Throws std::runtime_error when it cannot
// listen.
class LoopbackServer
{
public:
    using Serve = std::function<void(int socket)>;
    explicit LoopbackServer(Serve serve, int backlog = 64);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return port_; }

    // Waits until one of `fds` is ready or `timeoutMs` passed (-1: no limit), filling their
    // revents; false when the server is going away.
    bool Wait(pollfd* fds, nfds_t count, int timeoutMs = -1) const;
    // Waits until `fd` is readable; false when the server is going away.
    bool WaitReadable(int fd) const;
    // Waits `pause` unless the server goes away first; false when it goes away.
    bool Pause(std::chrono::milliseconds pause) const;

private:
    void Accept();

    Serve serve_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::vector<std::thread> workers_; // the acceptor's alone until it is joined
    std::thread acceptor_;
};

} // namespace support
