// Buffers of many megabytes (a message file, the lines of Source, a decoded attachment) are
// touched once from start to end right after they are allocated. Backed by 4 KiB pages,
// that costs one page fault per 4 KiB, which (on a virtual machine above all) can be most of
// the time an open takes; transparent huge pages (Linux, madvise mode) cut the faults
// 512-fold.
#pragma once

#include <cstddef>
#include <memory>

namespace mimedocs {

// Below this a buffer holds no whole 2 MiB page worth asking for.
inline constexpr std::size_t kHugePageAdviceMinimum = std::size_t{4} << 20;

// Asks for transparent huge pages on the whole 2 MiB pages inside [data, data + size), if
// size reaches kHugePageAdviceMinimum. Only advice: contents and ownership are unchanged,
// and where the system offers no such pages nothing happens.
void AdviseHugePages(void* data, std::size_t size) noexcept;

// std::allocator that gives the advice for large blocks, for vectors of millions of entries.
template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        T* p = std::allocator<T>().allocate(n);
        AdviseHugePages(p, n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// `size` bytes of storage left uninitialised, with the advice above: for a buffer that is
// filled right away, zeroing it first would only cost a pass over it.
inline std::unique_ptr<char[]> NewUninitialisedBytes(std::size_t size)
{
    std::unique_ptr<char[]> bytes(new char[size]);
    AdviseHugePages(bytes.get(), size);
    return bytes;
}

}  // namespace mimedocs
