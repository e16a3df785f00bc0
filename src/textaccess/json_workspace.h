#pragma once

#include <cstddef>
#include <string>

#include <simdjson.h>

namespace textaccess::json {

// What a thread keeps from one parse for the next: simdjson's buffers, the text buffer and the
// largest arena block released. A fresh multi-megabyte buffer costs a page fault per page touched,
// more than parsing into it, so an answer loaded after the first reuses pages already mapped.
struct Workspace
{
    simdjson::dom::parser parser;
    std::string text;
    void* spareBlock = nullptr;
    std::size_t spareSize = 0;

    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    ~Workspace();

    void ReleaseSpare();
};

// This thread's workspace; nullptr once it is gone (while the thread ends).
Workspace* ThreadWorkspace();

} // namespace textaccess::json
