// A C++ DLL for the loader tests that run under Windows: it reports its DllMain and thread-storage
// callback calls to the program that loaded it, keeps per-thread data, imports by name and by
// ordinal, throws and catches an exception, and exports by name and by ordinal (started_dll.def).
#include <winsock2.h>

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" ULONG _tls_index;

namespace {

// The host exports this to hear what the DLL is told; any other host just goes unreported.
using RecordEvent = void(__cdecl*)(const char* what, DWORD handle, DWORD reason);

void Report(const char* what, HINSTANCE instance, DWORD reason)
{
    auto record = reinterpret_cast<RecordEvent>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "RecordModuleEvent")));
    if (record != nullptr) {
        record(what, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(instance)), reason);
    }
}

void NTAPI ThreadStorageCallback(PVOID instance, DWORD reason, PVOID)
{
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
        Report("tls", static_cast<HINSTANCE>(instance), reason);
    }
}

const char* const kWords[] = {"relocated", "words"};

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace

extern "C" __attribute__((section(".CRT$XLM"), used)) const PIMAGE_TLS_CALLBACK startedDllTlsCallback =
    ThreadStorageCallback;

static thread_local int perThread = 7;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_PROCESS_DETACH) {
        Report("main", instance, reason);
    }
    return TRUE;
}

int ThreadValue()
{
    return perThread;
}

void SetThreadValue(int value)
{
    perThread = value;
}

unsigned ThreadStorageIndex()
{
    return _tls_index;
}

const char* Word(int index)
{
    return kWords[index];
}

// htonl is imported by ordinal (ws2_32_ordinals.def).
unsigned long SwapBytes(unsigned long value)
{
    return htonl(value);
}

void* EnterCriticalSectionAddress()
{
    return reinterpret_cast<void*>(&EnterCriticalSection);
}

int ThrowAndCatch(int value)
{
    try {
        if (value >= 0) {
            throw Failure(std::to_string(value));
        }
    } catch (const std::exception& caught) {
        return std::atoi(caught.what()) + 1;
    }
    return -1;
}

int __stdcall AddTwo(int a, int b)
{
    return a + b;
}

int __stdcall SumOfTen(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
{
    return a + b + c + d + e + f + g + h + i + j;
}

} // extern "C"
