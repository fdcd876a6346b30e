#include "classlib/PagesAhead.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace mimedocs {

PagesAhead::PagesAhead(void* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + size) & ~(page - 1);
    if (first >= last)
        return;
    try {
        thread_ = std::thread([this, first, last] {
            constexpr std::uintptr_t kStep = std::uintptr_t{1} << 20;
            // A write fault of each page, as the writer's own would be, which leaves a page
            // already present (and what it holds) alone; a kernel without it says so at once.
            for (std::uintptr_t at = first; at < last && !stop_.load(std::memory_order_relaxed);
                 at += kStep)
                if (::madvise(reinterpret_cast<void*>(at), std::min(kStep, last - at),
                              MADV_POPULATE_WRITE) != 0)
                    break;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the writer makes the pages itself, as without this.
    }
#else
    (void)data;
    (void)size;
#endif
}

PagesAhead::~PagesAhead()
{
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable())
        thread_.join();
}

}  // namespace mimedocs
