// A growable in-memory byte buffer whose whole content can be saved to a file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/HugePages.h"

namespace mimedocs {

class MemoryStream {
public:
    MemoryStream() = default;
    MemoryStream(const MemoryStream& other);
    MemoryStream& operator=(const MemoryStream& other);
    // A stream moved from is empty.
    MemoryStream(MemoryStream&& other) noexcept;
    MemoryStream& operator=(MemoryStream&& other) noexcept;

    void Write(std::string_view bytes);
    std::size_t Size() const { return size_; }
    std::string_view Bytes() const { return {data_.get(), size_}; }
    void Clear() { size_ = 0; }

    // For decoders that write straight into the buffer: Room(n) gives at least n writable,
    // uninitialised bytes after the content, and Commit(k) makes the first k of them
    // content (k no more than the room last given). The content itself never moves
    // between the two.
    char* Room(std::size_t count);
    void Commit(std::size_t count) { size_ += count; }
    // Room(bound), then `write(start)` fills it and returns the end of what it wrote.
    template <class Writer>
    void WriteInPlace(std::size_t bound, Writer&& write)
    {
        char* const start = Room(bound);
        Commit(static_cast<std::size_t>(write(start) - start));
    }

    // Creates the file, or empties it if it exists, and writes the whole content:
    // EFCreateError when it cannot be created, EWriteError when the content could not all be
    // stored (a short write, or a close that reports lost data).
    void SaveToFile(const std::string& fileName) const;

private:
    // Content bytes are written before they are read, so the storage is not zeroed first.
    LargeBytes data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace mimedocs
