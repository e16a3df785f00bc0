#pragma once

#include <string>

#include <simdjson.h>

#include "json_mapped_block.h"

namespace textaccess::json {

// What a thread keeps from one parse for the next: simdjson's buffers, the text buffer and the
// largest arena block released. A fresh multi-megabyte buffer costs a page fault per page touched,
// more than parsing into it, so a small answer loaded after the first reuses pages already mapped.
// Everything goes back when the thread ends, or earlier through Release.
struct Workspace
{
    simdjson::dom::parser parser;
    std::string text;
    MappedBlock spare;

    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace();

    void Release();
};

// This thread's workspace; nullptr once it is gone (while the thread ends).
Workspace* ThreadWorkspace();

} // namespace textaccess::json
