#include "support/loopback_server/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace support {

int ListenOnLoopback(int backlog, int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

int ConnectToLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

LoopbackServer::LoopbackServer(Serve serve, int backlog) : serve_(std::move(serve))
{
    if (::pipe(stopPipe_) != 0)
        throw std::runtime_error("loopback server: no pipe");
    listenFd_ = ListenOnLoopback(backlog, port_);
    if (listenFd_ < 0) {
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
        throw std::runtime_error("loopback server cannot listen");
    }
    acceptor_ = std::thread([this] { Accept(); });
}

LoopbackServer::~LoopbackServer()
{
    // The pipe is never read, so it stays readable for every wait from here on.
    const char stop = 'x';
    while (::write(stopPipe_[1], &stop, 1) < 0) {
    }
    acceptor_.join();
    for (std::thread& worker : workers_)
        worker.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

bool LoopbackServer::Wait(pollfd* fds, nfds_t count, int timeoutMs) const
{
    std::vector<pollfd> all(fds, fds + count);
    all.push_back({stopPipe_[0], POLLIN, 0});
    while (::poll(all.data(), all.size(), timeoutMs) < 0) {
    }
    for (nfds_t i = 0; i < count; ++i)
        fds[i].revents = all[i].revents;
    return (all.back().revents & POLLIN) == 0;
}

bool LoopbackServer::WaitReadable(int fd) const
{
    pollfd p{fd, POLLIN, 0};
    return Wait(&p, 1);
}

bool LoopbackServer::Pause(std::chrono::milliseconds pause) const
{
    const auto end = std::chrono::steady_clock::now() + pause;
    for (auto left = pause; left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())) {
        if (!Wait(nullptr, 0, static_cast<int>(left.count())))
            return false;
    }
    return true;
}

void LoopbackServer::Accept()
{
    while (WaitReadable(listenFd_)) {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd >= 0)
            workers_.emplace_back([this, fd] { serve_(fd); });
    }
}

} // namespace support
