#include "classlib/HugePages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace mimedocs {

namespace {

std::size_t RoundUpToHugePages(std::size_t size)
{
    return (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

}  // namespace

void AdviseHugePages(void* data, std::size_t size) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size < kHugePageAdviceMinimum)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, so only pages wholly inside are advised: 5 MiB from
    // address 1 MiB gives 2 to 6 MiB.
    const std::uintptr_t first = RoundUpToHugePages(start);
    const std::uintptr_t last = (start + size) & ~(kHugePageSize - 1);
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void* AllocateLarge(std::size_t size)
{
    if (size < kHugePageAdviceMinimum)
        return ::operator new(size);
    if (size > static_cast<std::size_t>(-1) - kHugePageSize)
        throw std::bad_alloc();
    const std::size_t rounded = RoundUpToHugePages(size);
    void* data = ::operator new (rounded, std::align_val_t{kHugePageSize});
    AdviseHugePages(data, rounded);
    return data;
}

void DeallocateLarge(void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return;
    if (size < kHugePageAdviceMinimum)
        ::operator delete(data);
    else
        ::operator delete (data, std::align_val_t{kHugePageSize});
}

}  // namespace mimedocs
