// What the processor the program runs on can do, for the loops that have a path for it, and
// how many cores it may use.
#pragma once

#include <sched.h>

namespace mimedocs {

// The number of cores this process may run on (its CPU affinity, as taskset sets it), at
// least 1.
inline int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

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
