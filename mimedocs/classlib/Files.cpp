#include "classlib/Files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/Errors.h"
#include "classlib/NewNames.h"

namespace mimedocs {

namespace {

using namespace newnames;

// Reserving a small file buys nothing.
constexpr std::size_t kWorthReserving = std::size_t{1} << 20;

// Waits at most kMaxDataWaitMs for `fd` to have data or its end; false, with errno EAGAIN,
// when the time runs out. A FIFO that never had a writer shows neither, so the wait ends.
bool WaitForData(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    int events;
    do
        events = ::poll(&ready, 1, kMaxDataWaitMs);
    while (events < 0 && errno == EINTR);
    if (events > 0)
        return true;
    errno = EAGAIN;
    return false;
}

void WriteInPlace(const std::string& fileName, std::string_view bytes)
{
    FileDescriptor file(
        OpenRetrying(AT_FDCWD, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.IsOpen())
        throw EFCreateError(fileName);
    WriteAll(file.Get(), bytes);
    file.CloseChecked();
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Writes `bytes` as a new file in `folder` with `mode`, stored (fsync) and closed without
// error, then renames it over `name`; on any failure the file under `name` is unchanged and
// the new one gone. The new file is unnamed (O_TMPFILE) while it is written, so a kill leaves
// nothing behind; where the file system has no unnamed files it is a hidden named one.
// false, with nothing done, when the folder takes no new file at all.
bool ReplaceWhole(int folder, const std::string& name, mode_t mode, std::string_view bytes,
                  const std::string& path)
{
    // A name of its own beside the target, at most NAME_MAX bytes long.
    const std::string temporary = "." + name.substr(0, 200) + ".part";
    FileDescriptor file(OpenRetrying(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const bool unnamed = file.IsOpen();
    std::string used;
    int number = 0;
    if (!unnamed) {
        const auto claimed =
            ClaimFreeName(temporary, number, path, [&](const std::string& candidate) {
                file = FileDescriptor(
                    OpenRetrying(folder, candidate.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (file.IsOpen())
                    return Claim::Made;
                return errno == EEXIST ? Claim::Taken : Claim::Unsupported;
            });
        if (!claimed)
            return false;
        used = *claimed;
    }
    const auto removeUsed = [&] {
        if (!used.empty())
            ::unlinkat(folder, used.c_str(), 0);
    };
    try {
        if (::fchmod(file.Get(), mode) != 0)
            throw EFCreateError(path);
        Reserve(file.Get(), bytes.size());
        WriteAll(file.Get(), bytes);
        if (::fsync(file.Get()) != 0 && errno != EINVAL)
            throw EWriteError();
        if (unnamed) {
            const auto claimed =
                ClaimFreeName(temporary, number, path, [&](const std::string& candidate) {
                    return LinkUnnamed(file.Get(), folder, candidate, path);
                });
            if (!claimed)
                throw EFCreateError(path);
            used = *claimed;
        }
        file.CloseChecked();
        if (::renameat(folder, used.c_str(), folder, name.c_str()) != 0)
            throw EFCreateError(path);
    } catch (...) {
        removeUsed();
        throw;
    }
    return true;
}

}  // namespace

int OpenRetrying(int folder, const char* name, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::openat(folder, name, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::vector<std::string> FolderEntries(int folder, std::string_view prefix)
{
    std::vector<std::string> names;
    const int listing = OpenRetrying(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != ".." && name.starts_with(prefix))
            names.emplace_back(name);
    }
    ::closedir(entries);
    return names;
}

FileDescriptor LockFreeFile(int folder, const char* name)
{
    FileDescriptor file(OpenRetrying(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return file;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (&other != this) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void FileDescriptor::CloseChecked()
{
    const int fd = fd_;
    fd_ = -1;
    // After a failed close(2) the descriptor is gone all the same (EINTR included, on Linux).
    if (::close(fd) != 0)
        throw EWriteError();
}

FileDescriptor OpenForReading(const std::string& fileName, Waiting waiting, struct stat& st)
{
    // Non-blocking, the open of a FIFO returns at once, writer or not, and a read without
    // data returns EAGAIN (regular files and folders ignore the flag).
    const int flags = O_RDONLY | O_CLOEXEC | (waiting == Waiting::Bounded ? O_NONBLOCK : 0);
    FileDescriptor file(OpenRetrying(AT_FDCWD, fileName.c_str(), flags));
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError(fileName);
    // A FIFO without a writer reads as an empty file without waiting, so it is told from a
    // pipe that ends by waiting first for data or for a writer that comes and goes; so are a
    // terminal and a socket. What shows neither within the bound would block.
    if (waiting == Waiting::Bounded && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode) &&
        !WaitForData(file.Get()))
        throw EFOpenError(fileName);
    return file;
}

FileDescriptor OpenForReading(const std::string& fileName, Waiting waiting)
{
    struct stat st {};
    return OpenForReading(fileName, waiting, st);
}

bool ReadAt(int fd, char* buffer, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

ssize_t ReadSome(int fd, void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // Only a descriptor opened not to block says EAGAIN.
        if (errno != EAGAIN || !WaitForData(fd))
            return -1;
    }
}

void ReportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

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

bool Reserve(int fd, std::size_t size)
{
    if (size < kWorthReserving)
        return false;
    // The size stays that of the bytes written: a file cut short shows as short, not as
    // the whole length of mostly zeros.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return true;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        throw EWriteError();
    return false;
}

void WriteFile(const std::string& fileName, std::string_view bytes)
{
    struct stat st {};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    // A device or a FIFO is written to as it is; a link is kept, and the file it points to
    // replaced.
    std::string target = fileName;
    if (exists && !S_ISREG(st.st_mode))
        return WriteInPlace(fileName, bytes);
    if (exists) {
        if (char* resolved = ::realpath(fileName.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const std::size_t slash = target.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    FileDescriptor folder(
        OpenRetrying(AT_FDCWD, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen() || !IsPlainName(name))
        throw EFCreateError(fileName);
    // The new file's mode is the old one's, or what a new file gets under the umask.
    const mode_t mode = exists ? st.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (!ReplaceWhole(folder.Get(), name, mode, bytes, fileName)) {
        // The folder takes no new file: a file that may be written is written in place.
        if (!exists)
            throw EFCreateError(fileName);
        WriteInPlace(fileName, bytes);
    }
}

}  // namespace mimedocs
