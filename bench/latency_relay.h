#pragma once

#include <chrono>
#include <memory>

// A TCP relay on 127.0.0.1 in front of a loopback port: every chunk it reads, in either
// direction, goes on `delay` after it arrived, as a long network path would carry it.
class LatencyRelay
{
public:
    LatencyRelay(int upstreamPort, std::chrono::milliseconds delay);
    ~LatencyRelay();
    LatencyRelay(const LatencyRelay&) = delete;
    LatencyRelay& operator=(const LatencyRelay&) = delete;

    int Port() const;
    // One round trip through the relay: the delay there and back.
    std::chrono::milliseconds RoundTrip() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};
