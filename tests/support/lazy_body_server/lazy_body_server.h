#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace reliability {

// Answers every request with a body of `length` bytes that is written piece by piece while the
// client reads, so the server itself never holds more than one 64 KiB piece.
class LazyBodyServer
{
public:
    explicit LazyBodyServer(std::uint64_t length, std::string contentType = "application/octet-stream")
        : length_(length), contentType_(std::move(contentType))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 16) == 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~LazyBodyServer()
    {
        stop_ = true;
        acceptor_.join();
        const std::lock_guard lock(mutex_);
        for (std::thread& connection : connections_)
            connection.join();
        if (listener_ >= 0)
            ::close(listener_);
    }

    LazyBodyServer(const LazyBodyServer&) = delete;
    LazyBodyServer& operator=(const LazyBodyServer&) = delete;

    std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }
    // Body bytes handed to the kernel so far, over all connections.
    std::uint64_t BytesSent() const { return sent_; }

private:
    // Waits up to 50 ms for `events`; false once the server stops.
    bool Ready(int fd, short events)
    {
        pollfd entry{fd, events, 0};
        while (!stop_) {
            if (::poll(&entry, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void Accept()
    {
        while (listener_ >= 0 && Ready(listener_, POLLIN)) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            const std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] {
                Serve(fd);
                ::close(fd);
            });
        }
    }

    void Serve(int fd)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && Ready(fd, POLLIN)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType_ +
                                   "\r\nContent-Length: " + std::to_string(length_) + "\r\nConnection: close\r\n\r\n";
        if (!SendAll(fd, answer.data(), answer.size()))
            return;
        const std::string piece(64 * 1024, 'A');
        for (std::uint64_t left = length_; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
            if (!SendAll(fd, piece.data(), n))
                return;
            sent_ += n;
            left -= n;
        }
    }

    bool SendAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0) {
            if (!Ready(fd, POLLOUT))
                return false;
            const ssize_t put = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (put <= 0)
                return false;
            data += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    }

    const std::uint64_t length_;
    const std::string contentType_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::mutex mutex_;
    std::list<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace reliability
