#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <string_view>

#include "text/text.h"
#include "web/cancel_token.h"

namespace webtest {

inline text::Bytes B(std::string_view s) { return text::ToBytes(s); }

// The user agent the routines send when the caller names none.
inline constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// A loopback port that refuses connections while the object lives (bound, never listening).
class RefusingPort
{
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port_; }
    std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

private:
    int fd_;
    int port_ = 0;
};

// Runs `call` on another thread. True when it returned within `limit`; otherwise the token is
// cancelled (so the test cannot hang) and the result is false.
template <class Call>
bool ReturnsWithin(std::chrono::milliseconds limit, const web::CancelToken& rescue, Call call)
{
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    rescue.Cancel();
    done.wait();
    return false;
}

} // namespace webtest
