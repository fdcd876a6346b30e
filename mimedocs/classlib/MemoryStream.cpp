#include "classlib/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "classlib/Files.h"
#include "classlib/HugePages.h"

namespace mimedocs {

MemoryStream::MemoryStream(const MemoryStream& other) { Write(other.Bytes()); }

MemoryStream& MemoryStream::operator=(const MemoryStream& other)
{
    if (&other != this) {
        Clear();
        Write(other.Bytes());
    }
    return *this;
}

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_)
{
    // The moved-from pointer is null, so the counts must drop too, or its next Room would offer
    // space in no buffer.
    other.size_ = 0;
    other.capacity_ = 0;
}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept
{
    if (&other != this) {
        data_ = std::move(other.data_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

void MemoryStream::Write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    Commit(bytes.size());
}

char* MemoryStream::Room(std::size_t count)
{
    // The subtraction cannot wrap while size_ stays within capacity_; size_ + count could.
    if (capacity_ - size_ < count) {
        if (count > SIZE_MAX - size_)
            throw std::bad_alloc();
        // Doubling keeps a stream written piece by piece linear.
        const std::size_t capacity =
            std::max(size_ + count, capacity_ > SIZE_MAX / 2 ? SIZE_MAX : 2 * capacity_);
        // Allocated before any member changes, so a failure leaves the content intact. With 90 of
        // 100 bytes used, room for 20 takes 200. Growth invalidates earlier views and Room
        // pointers.
        LargeBytes grown = NewUninitialisedBytes(capacity);
        if (size_ > 0)
            std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

void MemoryStream::SaveToFile(const std::string& fileName) const { WriteFile(fileName, Bytes()); }

}  // namespace mimedocs
