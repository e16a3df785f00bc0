#include "json_workspace.h"

namespace textaccess::json {
namespace {

// Trivially destructible, so it can still be read while the thread's other objects go away: an
// arena released after the workspace (by a static document at exit) then goes straight back to
// the system.
thread_local bool workspaceGone = false;

} // namespace

Workspace::~Workspace()
{
    workspaceGone = true;
}

void Workspace::Release()
{
    parser = simdjson::dom::parser();
    std::string().swap(text);
    spare.Reset();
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
