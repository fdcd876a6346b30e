#include "classlib/HelperThreads.h"

#include <algorithm>
#include <atomic>

#include "classlib/Cpu.h"

namespace mimedocs {

namespace {

// The helper threads started and not yet joined, in the whole process.
std::atomic<unsigned> g_helpers{0};

}  // namespace

HelperThreads::HelperThreads(unsigned wanted)
{
    const unsigned most = static_cast<unsigned>(UsableCores());
    unsigned busy = g_helpers.load();
    do
        count_ = busy < most ? std::min(wanted, most - busy) : 0;
    while (count_ != 0 && !g_helpers.compare_exchange_weak(busy, busy + count_));
}

HelperThreads::~HelperThreads() { g_helpers.fetch_sub(count_); }

}  // namespace mimedocs
