#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// What the program does so that memory freed after a large read goes back to the system instead
// of staying with the allocator. glibc keeps one arena per thread that allocated and trims only
// the main arena's top: with a new thread per task, each large transient block stayed resident in
// an arena of its own.
namespace search {

// Every thread allocates from the main arena. Call once at start, before any thread exists.
void UseOneHeapArena();

// Gives the heap's free pages back to the system once the tasks it counts have all ended and none
// has started for `delay`: tasks that follow one another closely reuse the pages of the one
// before instead of faulting them in again.
class HeapReleaser
{
public:
    static constexpr std::chrono::milliseconds kDefaultDelay{2000};

    explicit HeapReleaser(std::chrono::milliseconds delay = kDefaultDelay) : delay_(delay) {}

    // Counts a task that is about to start on a new thread.
    void TaskStarting();
    // Ends the task counted for the calling thread once that thread ends, after its thread-local
    // buffers are gone; the thread waits out the delay then. Call it first thing on the thread.
    // The releaser must outlive the thread.
    void EndTaskWithThisThread();
    // Ends every wait at once, without giving back; later ends do not wait either.
    void Close();

private:
    void TaskEnded();

    const std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    std::uint64_t started_ = 0;
    bool closed_ = false;
};

} // namespace search
