// What the processor the program runs on can do, for the loops that have a path for it.
#pragma once

namespace mimedocs {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MIMEDOCS_HAVE_AVX2_PATHS 1

// Whether AVX2 instructions run here; the build assumes only the base x86-64 set.
inline bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace mimedocs
