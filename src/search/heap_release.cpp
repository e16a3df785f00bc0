#include "search/heap_release.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace search {

namespace {

void TrimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void UseOneHeapArena()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void HeapReleaser::TaskStarting()
{
    {
        const std::lock_guard lock(mutex_);
        ++running_;
        ++started_;
    }
    changed_.notify_all();
}

void HeapReleaser::Close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void HeapReleaser::TaskEnded()
{
    std::unique_lock lock(mutex_);
    if (--running_ > 0 || closed_)
        return;
    const std::uint64_t started = started_;
    const bool rested = !changed_.wait_for(lock, delay_, [&] { return closed_ || started_ != started; });
    lock.unlock();
    if (rested)
        TrimHeap();
}

void HeapReleaser::EndTaskWithThisThread()
{
    // Thread-locals go in the reverse order of their construction: this one, made first, goes
    // last.
    struct AtExit
    {
        HeapReleaser* releaser = nullptr;
        AtExit() = default;
        AtExit(const AtExit&) = delete;
        AtExit& operator=(const AtExit&) = delete;
        ~AtExit()
        {
            if (releaser != nullptr)
                releaser->TaskEnded();
        }
    };
    thread_local AtExit atExit;
    atExit.releaser = this;
}

} // namespace search
