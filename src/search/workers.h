#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "search/heap_release.h"
#include "web/cancel_token.h"

namespace search {

// The worker threads of one owner. Every thread is kept until it has been joined; the
// destructor cancels the ones still running and joins all of them. Once all have ended and no new
// one has started for a moment, the heap gives back to the system what they freed.
class Workers
{
public:
    using Work = std::function<void(const web::CancelToken&)>;

    // `heapDelay`: how long all workers must have been done before the heap gives back what they
    // freed (HeapReleaser).
    explicit Workers(std::chrono::milliseconds heapDelay = HeapReleaser::kDefaultDelay) : heap_(heapDelay) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    // Runs `work` on a new thread, handing it `token`. Safe from any thread, workers included.
    // Refused (false) once CancelAll has run.
    bool Start(Work work, web::CancelToken token = {});
    // Cancels every running worker and refuses new ones; does not wait.
    void CancelAll();
    // Waits until no worker runs; false when `timeout` passed first.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    struct Worker
    {
        std::thread thread;
        web::CancelToken token;
        bool done = false;
    };

    void JoinAll();

    // Before the threads' list: it must outlive every thread, which uses it as it ends.
    HeapReleaser heap_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::list<Worker> workers_;
    bool closed_ = false;
};

} // namespace search
