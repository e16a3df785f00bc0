#pragma once

// What the program does so that memory freed after a large read goes back to the system instead
// of staying with the allocator. glibc keeps one arena per thread that allocated and trims only
// the main arena's top: with a new thread per task, each large transient block stayed resident in
// an arena of its own.
namespace search {

// Every thread allocates from the main arena. Call once at start, before any thread exists.
void UseOneHeapArena();

// Gives the free pages of the heap back to the system.
void ReleaseFreedHeap();
// The same once the calling thread ends, after its thread-local buffers are gone. Call it first
// thing on a new thread.
void ReleaseFreedHeapAtThreadExit();

} // namespace search
