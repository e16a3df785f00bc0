#include "workers.h"

namespace search {

Workers::~Workers()
{
    CancelAll();
    JoinAll();
}

bool Workers::Start(Work work, web::CancelToken token)
{
    std::list<Worker> finished;
    std::unique_lock lock(mutex_);
    if (closed_)
        return false;
    // Threads that have ended are joined here, so the list does not grow with every search.
    for (auto it = workers_.begin(); it != workers_.end();) {
        auto next = std::next(it);
        if (it->done)
            finished.splice(finished.end(), workers_, it);
        it = next;
    }
    // Counted before the finished threads are joined: one still waiting to give memory back
    // stops waiting.
    heap_.TaskStarting();
    Worker& worker = workers_.emplace_back();
    worker.token = token;
    worker.thread = std::thread([this, &worker, work = std::move(work), token] {
        heap_.EndTaskWithThisThread();
        work(token);
        const std::lock_guard done(mutex_);
        worker.done = true;
        finished_.notify_all();
    });
    lock.unlock();
    for (Worker& old : finished)
        old.thread.join();
    return true;
}

void Workers::CancelAll()
{
    const std::lock_guard lock(mutex_);
    closed_ = true;
    for (Worker& worker : workers_)
        worker.token.Cancel();
    heap_.Close();
}

bool Workers::WaitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [this] {
        for (const Worker& worker : workers_) {
            if (!worker.done)
                return false;
        }
        return true;
    });
}

void Workers::JoinAll()
{
    std::list<Worker> all;
    {
        const std::lock_guard lock(mutex_);
        all.swap(workers_);
    }
    for (Worker& worker : all)
        worker.thread.join();
}

} // namespace search
