// The scans that cut text into lines at CR, LF or CR LF, shared by the split of a text as it
// is read (TextFile.cpp) and the split of a text that is all there, on several threads.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/Lines.h"

namespace mimedocs {

// Calls `at(p)` for each CR and each LF in [p, limit), in order, until it returns false;
// false then. Both characters are looked for in one pass, sixteen bytes at a time.
template <class F>
bool ForEachLineEndByte(const char* p, const char* const limit, F&& at)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; limit - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        // Most blocks of mail text hold no line end: they fall through to the next.
        if (mask == 0)
            continue;
        do
            if (!at(p + __builtin_ctz(mask)))
                return false;
        while ((mask &= mask - 1) != 0);
    }
#endif
    for (; p < limit; ++p)
        if ((*p == '\r' || *p == '\n') && !at(p))
            return false;
    return true;
}

// The length of the line end at `at`, a CR or an LF: 2 for a CR LF whose LF lies before `end`.
inline unsigned LineEndLength(const char* at, const char* end)
{
    return *at == '\r' && at + 1 < end && at[1] == '\n' ? 2 : 1;
}

// The line ends in [p, end), a CR LF counted once and a CR at `end` as a line end.
std::size_t CountLineEnds(const char* p, const char* end);

// Below this a part of a text is split faster by the thread that has it than by one started
// for it (a mapped file of 2 MiB splits as fast on two threads as on one, and of 4 MiB in 0.7
// of the time).
inline constexpr std::size_t kSplitPartMinimum = std::size_t{1} << 20;
// On 88 MiB, 8 threads split in a third of one thread's time and 12 in a quarter: the
// split waits on memory and on the faults of a mapping, and the cores past 8 are left to
// other work (the other messages of mimedump --jobs).
inline constexpr unsigned kSplitThreadsMost = 8;

// How a text is cut for SplitLinesInParts: parts of at least `minimum` bytes, on at most
// `threads` threads (0: as many as the cores the process may run on, up to
// kSplitThreadsMost).
struct SplitParts {
    std::size_t minimum = kSplitPartMinimum;
    unsigned threads = 0;

    // How many parts `size` bytes are cut into, before the threads to be had are asked.
    std::size_t For(std::size_t size) const;
};

// Splits a text that is all there on several threads, into the same table as one pass
// would make, in the room `table` has made for lines (it holds none yet). False, with
// `table` as it was, where the text is too short for two parts, its starts would not all fit
// in 32 bits, no other thread is to be had, or a part found no line end where one was
// seen when the parts were cut (the text changed meanwhile); the caller then splits it in
// one pass. The text may be a mapping whose file shrinks meanwhile (MappedFile.h): the split
// then reads zeros where its pages went, on any thread.
bool SplitLinesInParts(std::string_view text, LineTable& table, SplitParts parts = {});

}  // namespace mimedocs
