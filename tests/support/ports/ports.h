#pragma once

#include <string>

// Loopback ports where no server answers, for tests of refused connections.
namespace support {

// A port on which nothing listens: bound once to learn a free one, then closed again.
int ClosedPort();

// A loopback port that refuses connections while the object lives (bound, never listening), so
// no other program can take it in the meantime.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port_; }
    std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

private:
    int fd_;
    int port_ = 0;
};

} // namespace support
