#pragma once

#include <atomic>
#include <memory>

namespace web {

// Lets another thread abort a transfer in progress. Copies share one flag; a default token
// is never cancelled unless someone calls Cancel on it or on a copy.
class CancelToken
{
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void Cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return flag_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

} // namespace web
