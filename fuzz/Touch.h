// What every fuzz target does with a result: reads each of its bytes, so that AddressSanitizer
// checks them, and keeps their sum where the optimizer cannot drop it.
#pragma once

#include <string_view>

namespace fuzztargets {

inline volatile unsigned char sink = 0;

inline void Touch(std::string_view bytes)
{
    unsigned char sum = 0;
    for (const char c : bytes)
        sum = static_cast<unsigned char>(sum * 31 + static_cast<unsigned char>(c));
    sink = sum;
}

}  // namespace fuzztargets
