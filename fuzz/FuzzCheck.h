// What every fuzz target needs: a sink the optimizer cannot drop, so that each byte of a
// result is really read (and checked by AddressSanitizer), and a check that stops the run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzzcheck {

inline volatile unsigned char sink = 0;

inline void Touch(std::string_view bytes)
{
    unsigned char sum = 0;
    for (const char c : bytes)
        sum = static_cast<unsigned char>(sum * 31 + static_cast<unsigned char>(c));
    sink = sum;
}

// A broken invariant is a finding like a crash: report it and abort.
inline void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace fuzzcheck
