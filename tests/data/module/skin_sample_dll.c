/* A skin library of our own for the loader tests that run under Windows: its skin entry checks
   the data it is handed and answers with a hash of its bytes, so a caller can tell that the
   address and the length were right. */
#include <windows.h>

__declspec(dllexport) int __stdcall SkinH_AttachRes(const unsigned char* data, int size, int a, int b, int c, int d,
                                                    int e, int f, int g, int h)
{
    unsigned hash = 2166136261u;
    int i;
    if (data == NULL || size < 4 || data[0] != '.' || data[1] != 'S' || data[2] != 'H' || data[3] != 'E') {
        return -1;
    }
    if ((a | b | c | d | e | f | g | h) != 0) {
        return -2;
    }
    for (i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    return (int)(hash & 0x7FFFFFFF);
}
