#pragma once

// PCRE2's 8-bit and 16-bit libraries under one name each, chosen by code unit, so that one
// search routine serves GBK bytes and UTF-16 alike.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <memory>

namespace textaccess {

template <typename Unit>
struct Pcre2;

#define QUVARIN_PCRE2_API(UNIT, W)                                                                                     \
    template <>                                                                                                        \
    struct Pcre2<UNIT>                                                                                                 \
    {                                                                                                                  \
        using Code = pcre2_code_##W;                                                                                   \
        using MatchData = pcre2_match_data_##W;                                                                        \
        using MatchContext = pcre2_match_context_##W;                                                                  \
        using JitStack = pcre2_jit_stack_##W;                                                                          \
        using CalloutBlock = pcre2_callout_block_##W;                                                                  \
        using Subject = PCRE2_SPTR##W;                                                                                 \
        static constexpr auto compile = &pcre2_compile_##W;                                                            \
        static constexpr auto codeFree = &pcre2_code_free_##W;                                                         \
        static constexpr auto jitCompile = &pcre2_jit_compile_##W;                                                     \
        static constexpr auto patternInfo = &pcre2_pattern_info_##W;                                                   \
        static constexpr auto matchDataCreate = &pcre2_match_data_create_from_pattern_##W;                             \
        static constexpr auto matchDataFree = &pcre2_match_data_free_##W;                                              \
        static constexpr auto ovector = &pcre2_get_ovector_pointer_##W;                                                \
        static constexpr auto contextCreate = &pcre2_match_context_create_##W;                                         \
        static constexpr auto contextFree = &pcre2_match_context_free_##W;                                             \
        static constexpr auto setMatchLimit = &pcre2_set_match_limit_##W;                                              \
        static constexpr auto setDepthLimit = &pcre2_set_depth_limit_##W;                                              \
        static constexpr auto setHeapLimit = &pcre2_set_heap_limit_##W;                                                \
        static constexpr auto setCallout = &pcre2_set_callout_##W;                                                     \
        static constexpr auto jitStackCreate = &pcre2_jit_stack_create_##W;                                            \
        static constexpr auto jitStackFree = &pcre2_jit_stack_free_##W;                                                \
        static constexpr auto jitStackAssign = &pcre2_jit_stack_assign_##W;                                            \
        static constexpr auto match = &pcre2_match_##W;                                                                \
    };

QUVARIN_PCRE2_API(char, 8)
QUVARIN_PCRE2_API(char16_t, 16)

#undef QUVARIN_PCRE2_API

// A compiled pattern of either width, freed with its own library's function.
template <typename Unit>
struct FreeCode
{
    void operator()(typename Pcre2<Unit>::Code* code) const { Pcre2<Unit>::codeFree(code); }
};
template <typename Unit>
using CodePtr = std::unique_ptr<typename Pcre2<Unit>::Code, FreeCode<Unit>>;

} // namespace textaccess
