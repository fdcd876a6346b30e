// A growable in-memory byte buffer whose whole content can be saved to a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimedocs {

class TMemoryStream {
public:
    void Write(std::string_view bytes) { bytes_.append(bytes); }
    std::size_t Size() const { return bytes_.size(); }
    std::string_view Bytes() const { return bytes_; }
    // The buffer itself, for decoders that append straight into it.
    std::string& Buffer() { return bytes_; }
    void Clear() { bytes_.clear(); }

    // Creates the file, or empties it if it exists, and writes the whole content:
    // EFCreateError when it cannot be created, EWriteError when fewer bytes are stored.
    void SaveToFile(const std::string& fileName) const;

private:
    std::string bytes_;
};

// Writes all of `bytes` to the open descriptor, or raises EWriteError.
void WriteAll(int fd, std::string_view bytes);

}  // namespace mimedocs
