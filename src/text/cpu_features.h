#pragma once

// What the processor running the program offers beyond the baseline the program is built for.
namespace text {

#if defined(__x86_64__) && defined(__GNUC__)
inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace text
