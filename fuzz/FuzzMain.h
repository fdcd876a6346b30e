// The libFuzzer entry points around one of the target bodies of FuzzTargets.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FuzzTargets.h"

// Defines the two C-linkage functions that libFuzzer looks up by name, so use it once per
// executable and at file scope; a second use would define the same symbols again. The initializer
// runs before the first input, so the time zone and locale are already set when a body such as
// fuzztargets::MailDate converts a date. The body gets a view of libFuzzer's own buffer, valid
// only during the call and not null-terminated. A returned text becomes an abort, because
// libFuzzer keeps an input as a finding only when the process crashes, while nullptr ends in 0 and
// the run goes on.
#define MIMEVIEW_FUZZ_TARGET(body)                                                                 \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                             \
    {                                                                                              \
        fuzztargets::FixZoneAndLocale();                                                           \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)              \
    {                                                                                              \
        if (const char* fault =                                                                    \
                body(std::string_view(reinterpret_cast<const char*>(data), size))) {               \
            std::fprintf(stderr, "invariant broken: %s\n", fault);                                 \
            std::abort();                                                                          \
        }                                                                                          \
        return 0;                                                                                  \
    }
