#pragma once

#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "support/http_server/http_server.h"
#include "web/cancel_token.h"

namespace webtest {

// A server that takes every connection, sends `answer` (nothing, or a head and part of a body)
// and then holds the connection without another byte, so only a time-out or a cancel ends a call
// to it. The call is handed Token(); Returns keeps a broken call from hanging the test.
class HeldAnswer
{
public:
    explicit HeldAnswer(std::string answer = {});
    ~HeldAnswer();
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    std::string Url(std::string_view target) const { return server_.Url(target); }
    bool WaitForConnections(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return server_.WaitForConnections(n, timeout);
    }

    const web::CancelToken& Token() const { return token_; }
    // From now on the token is cancelled as soon as the server has taken a connection.
    void CancelOnceConnected();

    // Runs `call` on another thread. True when it returned within `limit`; otherwise the token is
    // cancelled and the result is false.
    template <class Call>
    bool Returns(std::chrono::milliseconds limit, Call call) const
    {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(limit) == std::future_status::ready) {
            done.get();
            return true;
        }
        token_.Cancel();
        done.wait();
        return false;
    }

private:
    support::RawServer server_;
    web::CancelToken token_;
    std::thread canceller_;
};

} // namespace webtest
