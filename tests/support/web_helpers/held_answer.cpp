#include "support/web_helpers/held_answer.h"

#include <utility>

namespace webtest {

HeldAnswer::HeldAnswer(std::string answer) : server_(std::move(answer), support::RawServer::Then::Hold) {}

HeldAnswer::~HeldAnswer()
{
    if (canceller_.joinable()) {
        canceller_.join();
    }
}

void HeldAnswer::CancelOnceConnected()
{
    if (canceller_.joinable()) {
        return;
    }
    canceller_ = std::thread([this] {
        if (server_.WaitForConnections(1)) {
            token_.Cancel();
        }
    });
}

} // namespace webtest
