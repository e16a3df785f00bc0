#include "support/pe_builder/windows_host.h"

#include <windows.h>

#include <memory>
#include <stdexcept>

namespace support {
namespace {

SRWLOCK eventsLock = SRWLOCK_INIT;
std::vector<ModuleEvent> events;

DWORD WINAPI RunWork(LPVOID work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

} // namespace

std::vector<ModuleEvent> TakeModuleEvents()
{
    AcquireSRWLockExclusive(&eventsLock);
    std::vector<ModuleEvent> taken;
    taken.swap(events);
    ReleaseSRWLockExclusive(&eventsLock);
    return taken;
}

void RunOnOtherThread(const std::function<void()>& work)
{
    std::unique_ptr<void, decltype(&CloseHandle)> thread(
        CreateThread(nullptr, 0, RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr), CloseHandle);
    if (!thread) {
        throw std::runtime_error("CreateThread failed");
    }
    WaitForSingleObject(thread.get(), INFINITE);
}

} // namespace support

extern "C" __declspec(dllexport) void __cdecl RecordModuleEvent(const char* what, DWORD handle, DWORD reason)
{
    AcquireSRWLockExclusive(&support::eventsLock);
    support::events.push_back({what, handle, reason});
    ReleaseSRWLockExclusive(&support::eventsLock);
}
