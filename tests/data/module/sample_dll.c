/* A small 32-bit DLL for the in-memory loader tests: exports in an order their names do not
   sort in, data holding absolute addresses (so the image carries base relocations), and
   imports from kernel32. Built by build_sample_dll.sh; the built DLL is committed beside it. */
#include <windows.h>

static const char greeting[] = "hello from the sample DLL";
static int counter;

__declspec(dllexport) int __stdcall Zeta(int a, int b) { return a * b + counter; }
__declspec(dllexport) int __stdcall Add(int a, int b) { return a + b; }
__declspec(dllexport) const char* __cdecl GetGreeting(void) { return greeting; }
__declspec(dllexport) unsigned __stdcall Ticks(void) { return GetTickCount(); }
__declspec(dllexport) int __stdcall SkinH_AttachRes(const void* data, int size, int a, int b, int c, int d,
                                                    int e, int f, int g, int h)
{
    (void)data;
    return size + a + b + c + d + e + f + g + h;
}

typedef int(__stdcall* Binary)(int, int);
__declspec(dllexport) Binary OperationTable[] = {Add, Zeta};
__declspec(dllexport) const char* NameTable[] = {greeting, greeting + 6};

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        counter = (int)GetCurrentProcessId() & 1;
    }
    return TRUE;
}
