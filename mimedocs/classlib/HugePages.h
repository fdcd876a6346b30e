// Buffers of many megabytes (a message file, the lines of Source, a decoded attachment) are
// touched once from start to end right after they are allocated. Backed by 4 KiB pages,
// that costs one page fault per 4 KiB, which (on a virtual machine above all) can be most of
// the time an open takes; transparent huge pages (Linux, madvise mode) cut the faults
// 512-fold.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace mimedocs {

inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
// Below this a buffer holds no whole 2 MiB page worth asking for.
inline constexpr std::size_t kHugePageAdviceMinimum = std::size_t{4} << 20;

// Asks for transparent huge pages on the whole 2 MiB pages inside [data, data + size), if
// size reaches kHugePageAdviceMinimum. Only advice: contents and ownership are unchanged,
// and where the system offers no such pages nothing happens.
void AdviseHugePages(void* data, std::size_t size) noexcept;

// Storage of at least kHugePageAdviceMinimum bytes starts on a 2 MiB boundary and is a whole
// number of 2 MiB pages long, with the advice: then every page of it can be a huge one, and
// none is left in 4 KiB pieces at its ends. Smaller storage comes from the ordinary heap.
void* AllocateLarge(std::size_t size);
void DeallocateLarge(void* data, std::size_t size) noexcept;

// std::allocator's role for vectors of millions of entries, through AllocateLarge.
template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { DeallocateLarge(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Frees what NewUninitialisedBytes gave, knowing its size; or, given `release`, gives the
// bytes back through it (a file's mapping, say).
class LargeBytesDeleter {
public:
    using Release = void (*)(char* bytes, std::size_t size) noexcept;

    LargeBytesDeleter() = default;
    explicit LargeBytesDeleter(std::size_t size, Release release = nullptr)
        : size_(size), release_(release)
    {}
    void operator()(char* bytes) const noexcept
    {
        if (release_ != nullptr)
            release_(bytes, size_);
        else
            DeallocateLarge(bytes, size_);
    }

private:
    std::size_t size_ = 0;
    Release release_ = nullptr;
};

using LargeBytes = std::unique_ptr<char[], LargeBytesDeleter>;

// `size` bytes of storage through AllocateLarge, left uninitialised: for a buffer that is
// filled right away, zeroing it first would only cost a pass over it.
inline LargeBytes NewUninitialisedBytes(std::size_t size)
{
    return LargeBytes(static_cast<char*>(AllocateLarge(size)), LargeBytesDeleter(size));
}

}  // namespace mimedocs
