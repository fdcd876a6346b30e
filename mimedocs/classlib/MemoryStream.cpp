#include "classlib/MemoryStream.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "classlib/Errors.h"

namespace mimedocs {

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(fileName);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    WriteAll(fd, bytes_);
}

}  // namespace mimedocs
