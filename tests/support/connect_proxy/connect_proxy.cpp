#include "support/connect_proxy/connect_proxy.h"

#include "support/loopback_server/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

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
    LoopbackServer server{[this](int fd) { Serve(fd); }}; // last: its threads go first

    void Serve(int client)
    {
        std::string data;
        char buffer[16384];
        while (data.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = server.WaitReadable(client) ? ::recv(client, buffer, sizeof buffer, 0) : 0;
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
            if (!server.Wait(p, 2)) {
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

ConnectProxy::ConnectProxy() : state_(std::make_shared<State>()) {}

ConnectProxy::~ConnectProxy() = default;

int ConnectProxy::Port() const
{
    return state_->server.Port();
}

std::string ConnectProxy::Address() const
{
    return "127.0.0.1:" + std::to_string(state_->server.Port());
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
