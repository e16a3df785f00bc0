#include "search/heap_release.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace search {

#if defined(__GLIBC__)

void UseOneHeapArena()
{
    mallopt(M_ARENA_MAX, 1);
}

void ReleaseFreedHeap()
{
    malloc_trim(0);
}

#else

// Other C libraries' allocators hand freed memory back by themselves.
void UseOneHeapArena() {}
void ReleaseFreedHeap() {}

#endif

void ReleaseFreedHeapAtThreadExit()
{
    // Thread-locals go in the reverse order of their construction: this one, made first, goes
    // last.
    struct AtExit
    {
        AtExit() = default;
        AtExit(const AtExit&) = delete;
        AtExit& operator=(const AtExit&) = delete;
        ~AtExit() { ReleaseFreedHeap(); }
    };
    thread_local const AtExit atExit;
    static_cast<void>(atExit);
}

} // namespace search
