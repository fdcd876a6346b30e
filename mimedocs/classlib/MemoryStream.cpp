#include "classlib/MemoryStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "classlib/Files.h"
#include "classlib/HugePages.h"

namespace mimedocs {

TMemoryStream::TMemoryStream(const TMemoryStream& other)
{
    Write(other.Bytes());
}

TMemoryStream& TMemoryStream::operator=(const TMemoryStream& other)
{
    if (&other != this) {
        Clear();
        Write(other.Bytes());
    }
    return *this;
}

TMemoryStream::TMemoryStream(TMemoryStream&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_), capacity_(other.capacity_)
{
    other.size_ = 0;
    other.capacity_ = 0;
}

TMemoryStream& TMemoryStream::operator=(TMemoryStream&& other) noexcept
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

void TMemoryStream::Write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    Commit(bytes.size());
}

char* TMemoryStream::Room(std::size_t count)
{
    if (capacity_ - size_ < count) {
        if (count > SIZE_MAX - size_)
            throw std::bad_alloc();
        // Doubling keeps a stream written piece by piece linear.
        const std::size_t capacity =
            std::max(size_ + count, capacity_ > SIZE_MAX / 2 ? SIZE_MAX : 2 * capacity_);
        LargeBytes grown = NewUninitialisedBytes(capacity);
        if (size_ > 0)
            std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    WriteFile(fileName, Bytes());
}

}  // namespace mimedocs
