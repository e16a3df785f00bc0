#include "latency_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting thread looks whether the relay is going away.
constexpr int kStepMs = 5;

bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

struct LatencyRelay::State
{
    int listenFd = -1;
    int port = 0;
    int upstreamPort = 0;
    std::chrono::milliseconds delay{};
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> pumps;
    std::vector<int> sockets;

    // Carries `from` to `to`, each chunk `delay` late, until `from` ends or the relay stops.
    void Pump(int from, int to)
    {
        struct Chunk
        {
            Clock::time_point due;
            std::string bytes;
        };
        std::deque<Chunk> pending;
        bool open = true;
        char buffer[65536];
        while (!stopping && (open || !pending.empty())) {
            int waitMs = kStepMs;
            if (!pending.empty()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - Clock::now()).count();
                waitMs = static_cast<int>(std::clamp<long long>(left, 0, kStepMs));
            }
            pollfd p{from, static_cast<short>(open ? POLLIN : 0), 0};
            if (::poll(&p, 1, waitMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                if (n > 0)
                    pending.push_back({Clock::now() + delay, std::string(buffer, static_cast<std::size_t>(n))});
                else
                    open = false;
            }
            while (!pending.empty() && pending.front().due <= Clock::now()) {
                if (!SendAll(to, pending.front().bytes.data(), pending.front().bytes.size()))
                    return;
                pending.pop_front();
            }
        }
        ::shutdown(to, SHUT_WR);
    }

    void Accept()
    {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, kStepMs * 4) <= 0)
                continue;
            const int client = ::accept(listenFd, nullptr, nullptr);
            if (client < 0)
                continue;
            const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<uint16_t>(upstreamPort));
            if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(client);
                if (upstream >= 0)
                    ::close(upstream);
                continue;
            }
            // Each chunk leaves as soon as it is due, never held back for an acknowledgement.
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const std::lock_guard lock(mutex);
            sockets.push_back(client);
            sockets.push_back(upstream);
            pumps.emplace_back([this, client, upstream] { Pump(client, upstream); });
            pumps.emplace_back([this, client, upstream] { Pump(upstream, client); });
        }
    }
};

LatencyRelay::LatencyRelay(int upstreamPort, std::chrono::milliseconds delay) : state_(std::make_unique<State>())
{
    State& st = *state_;
    st.upstreamPort = upstreamPort;
    st.delay = delay;
    st.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (st.listenFd < 0 || ::bind(st.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(st.listenFd, 16) != 0 || ::getsockname(st.listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("relay cannot listen");
    st.port = ntohs(addr.sin_port);
    st.acceptor = std::thread([&st] { st.Accept(); });
}

LatencyRelay::~LatencyRelay()
{
    State& st = *state_;
    st.stopping = true;
    st.acceptor.join();
    for (std::thread& pump : st.pumps)
        pump.join();
    for (const int fd : st.sockets)
        ::close(fd);
    ::close(st.listenFd);
}

int LatencyRelay::Port() const
{
    return state_->port;
}

std::chrono::milliseconds LatencyRelay::RoundTrip() const
{
    return 2 * state_->delay;
}
