#include "support/connect_proxy/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace support {

namespace {

bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A loopback connection to "host:port" (127.0.0.1, 127.0.0.2 or localhost); -1 when none.
int ConnectUpstream(const std::string& target)
{
    const std::size_t colon = target.rfind(':');
    if (colon == std::string::npos) {
        return -1;
    }
    std::string host = target.substr(0, colon);
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(target.substr(colon + 1))));
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 || (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

struct ConnectProxy::State
{
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> heads;
    int listenFd = -1;
    int stopPipe[2] = {-1, -1};
    int port = 0;
    std::thread acceptor;
    std::vector<std::thread> workers;

    // Waits until one of the sockets is readable; false when the proxy is going away.
    bool Wait(pollfd* fds, nfds_t count) const
    {
        std::vector<pollfd> all(fds, fds + count);
        all.push_back({stopPipe[0], POLLIN, 0});
        while (::poll(all.data(), all.size(), -1) < 0) {
        }
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = all[i].revents;
        }
        return (all.back().revents & POLLIN) == 0;
    }

    void Accept()
    {
        pollfd p{listenFd, POLLIN, 0};
        while (Wait(&p, 1)) {
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd >= 0) {
                std::lock_guard lock(mutex);
                workers.emplace_back([this, fd] { Serve(fd); });
            }
        }
    }

    void Serve(int client)
    {
        std::string data;
        char buffer[16384];
        while (data.find("\r\n\r\n") == std::string::npos) {
            pollfd p{client, POLLIN, 0};
            const ssize_t n = Wait(&p, 1) ? ::recv(client, buffer, sizeof buffer, 0) : 0;
            if (n <= 0) {
                ::close(client);
                return;
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t end = data.find("\r\n\r\n");
        const std::string head = data.substr(0, end);
        {
            std::lock_guard lock(mutex);
            heads.push_back(head);
        }
        changed.notify_all();
        if (head.rfind("CONNECT ", 0) != 0) {
            static constexpr char kAnswer[] =
                "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
            SendAll(client, kAnswer, sizeof kAnswer - 1);
            ::close(client);
            return;
        }
        const std::string target = head.substr(8, head.find(' ', 8) - 8);
        const int upstream = ConnectUpstream(target);
        if (upstream < 0) {
            static constexpr char kRefused[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
            SendAll(client, kRefused, sizeof kRefused - 1);
            ::close(client);
            return;
        }
        static constexpr char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        bool open = SendAll(client, kEstablished, sizeof kEstablished - 1) &&
                    SendAll(upstream, data.data() + end + 4, data.size() - end - 4);
        while (open) {
            pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (!Wait(p, 2)) {
                break;
            }
            for (int i = 0; i < 2 && open; ++i) {
                if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
                    open = n > 0 && SendAll(p[1 - i].fd, buffer, static_cast<std::size_t>(n));
                }
            }
        }
        ::close(upstream);
        ::close(client);
    }
};

ConnectProxy::ConnectProxy() : state_(std::make_shared<State>())
{
    State& st = *state_;
    if (::pipe(st.stopPipe) != 0) {
        throw std::runtime_error("proxy: no pipe");
    }
    st.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (st.listenFd < 0 || ::bind(st.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(st.listenFd, 64) != 0 || ::getsockname(st.listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("proxy cannot listen");
    }
    st.port = ntohs(addr.sin_port);
    st.acceptor = std::thread([&st] { st.Accept(); });
}

ConnectProxy::~ConnectProxy()
{
    State& st = *state_;
    const char stop = 'x';
    while (::write(st.stopPipe[1], &stop, 1) < 0) {
    }
    st.acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(st.mutex);
        workers.swap(st.workers);
    }
    for (auto& worker : workers) {
        worker.join();
    }
    ::close(st.listenFd);
    ::close(st.stopPipe[0]);
    ::close(st.stopPipe[1]);
}

int ConnectProxy::Port() const
{
    return state_->port;
}

std::string ConnectProxy::Address() const
{
    return "127.0.0.1:" + std::to_string(state_->port);
}

std::vector<std::string> ConnectProxy::Heads() const
{
    std::lock_guard lock(state_->mutex);
    return state_->heads;
}

bool ConnectProxy::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->heads.size() >= n; });
}

} // namespace support
