#include "support/loopback_server/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace support {

namespace {

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

LoopbackServer::LoopbackServer(Serve serve, int backlog) : serve_(std::move(serve))
{
    if (::pipe(stopPipe_) != 0)
        throw std::runtime_error("loopback server: no pipe");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, backlog) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        CloseIfOpen(listenFd_);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
        throw std::runtime_error("loopback server cannot listen");
    }
    port_ = ntohs(addr.sin_port);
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
