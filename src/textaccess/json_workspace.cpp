#include "json_workspace.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace textaccess::json {
namespace {

// Trivially destructible, so it can still be read while the thread's other objects go away: an
// arena released after the workspace (by a static document at exit) then goes straight back to
// the system.
thread_local bool workspaceGone = false;

} // namespace

void Workspace::ReleaseSpare()
{
#ifdef __linux__
    if (spareBlock != nullptr) {
        munmap(spareBlock, spareSize);
    }
#endif
    spareBlock = nullptr;
    spareSize = 0;
}

Workspace::~Workspace()
{
    ReleaseSpare();
    workspaceGone = true;
}

Workspace* ThreadWorkspace()
{
    if (workspaceGone) {
        return nullptr;
    }
    thread_local Workspace workspace;
    return &workspace;
}

} // namespace textaccess::json
