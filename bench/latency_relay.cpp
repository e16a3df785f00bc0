#include "latency_relay.h"

#include "support/loopback_server/loopback_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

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
    int upstreamPort = 0;
    std::chrono::milliseconds delay{};
    support::LoopbackServer server{[this](int client) { Relay(client); }, 16}; // last: its threads go first

    State(int upstream, std::chrono::milliseconds late) : upstreamPort(upstream), delay(late) {}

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
        while (open || !pending.empty()) {
            int waitMs = -1;
            if (!pending.empty()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - Clock::now()).count();
                waitMs = static_cast<int>(std::max<long long>(left, 0));
            }
            pollfd p{from, POLLIN, 0};
            if (!server.Wait(&p, open ? 1 : 0, waitMs))
                break;
            if (open && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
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

    // Both directions of one connection, the way back on a thread of its own.
    void Relay(int client)
    {
        const int upstream = support::ConnectToLoopback(upstreamPort);
        if (upstream < 0) {
            ::close(client);
            return;
        }
        // Each chunk leaves as soon as it is due, never held back for an acknowledgement.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread back([this, client, upstream] { Pump(upstream, client); });
        Pump(client, upstream);
        back.join();
        ::close(upstream);
        ::close(client);
    }
};

LatencyRelay::LatencyRelay(int upstreamPort, std::chrono::milliseconds delay)
    : state_(std::make_unique<State>(upstreamPort, delay))
{
}

LatencyRelay::~LatencyRelay() = default;

int LatencyRelay::Port() const
{
    return state_->server.Port();
}

std::chrono::milliseconds LatencyRelay::RoundTrip() const
{
    return 2 * state_->delay;
}
