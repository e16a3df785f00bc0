#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "support/loopback_server/loopback_server.h"

namespace reliability {

// Answers every request with a body of `length` bytes that is written piece by piece while the
// client reads, so the server itself never holds more than one 64 KiB piece.
class LazyBodyServer
{
public:
    explicit LazyBodyServer(std::uint64_t length, std::string contentType = "application/octet-stream")
        : length_(length), contentType_(std::move(contentType))
    {
    }

    LazyBodyServer(const LazyBodyServer&) = delete;
    LazyBodyServer& operator=(const LazyBodyServer&) = delete;

    std::string Url(const std::string& target) const
    {
        return "http://127.0.0.1:" + std::to_string(server_.Port()) + target;
    }
    // Body bytes handed to the kernel so far, over all connections.
    std::uint64_t BytesSent() const { return sent_; }

private:
    // Waits for `events`; false once the server stops.
    bool Ready(int fd, short events) const
    {
        pollfd entry{fd, events, 0};
        return server_.Wait(&entry, 1);
    }

    void Answer(int fd)
    {
        Serve(fd);
        ::close(fd);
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
    std::atomic<std::uint64_t> sent_{0};
    support::LoopbackServer server_{[this](int fd) { Answer(fd); }, 16}; // last: its threads go first
};

} // namespace reliability
