#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a test program under Windows offers the DLLs it loads from memory: a record of the calls
// they report through the program's export "RecordModuleEvent", and a second thread.
namespace support {

struct ModuleEvent
{
    std::string what; // "main" for DllMain, "tls" for a thread-storage callback
    std::uint32_t handle;
    std::uint32_t reason;
    bool operator==(const ModuleEvent&) const = default;
};

// The events reported since the last call, oldest first.
std::vector<ModuleEvent> TakeModuleEvents();

// Runs `work` on a new thread of its own and returns once that thread has ended.
void RunOnOtherThread(const std::function<void()>& work);

} // namespace support
