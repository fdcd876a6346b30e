#include "classlib/Files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/Errors.h"
#include "classlib/NewNames.h"

namespace mimedocs {

namespace {

using newnames::Claim;
using newnames::ClaimFreeName;
using newnames::IsPlainName;
using newnames::LinkUnnamed;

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

namespace {

// OpenForReading, with what fstat(2) said of the file for the caller to use.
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

}  // namespace

FileDescriptor OpenForReading(const std::string& fileName, Waiting waiting)
{
    struct stat st {};
    return OpenForReading(fileName, waiting, st);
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

namespace {

// Cuts text into views of its lines at CR, LF or CR LF, as the text arrives: Feed() takes
// the bytes up to a point and Finish() the rest, whose last line needs no line end. A line
// end at the very end of the text adds no empty entry. One pass looks for both line-end
// characters, sixteen bytes at a time.
class LineSplitter {
public:
    LineSplitter(const char* text, LineViews& out) : line_(text), next_(text), out_(out) {}

    // A CR as the last byte waits for the next call, which tells whether an LF follows.
    void Feed(const char* end)
    {
        const char* limit = end;
        if (limit > next_ && limit[-1] == '\r')
            --limit;
        Scan(limit, end);
    }

    void Finish(const char* end)
    {
        Scan(end, end);
        if (line_ < end)
            out_.emplace_back(line_, static_cast<std::size_t>(end - line_));
    }

    // The text moved to `to` from `from` (a buffer that had to grow): the views follow it.
    void Move(const char* from, const char* to)
    {
        for (auto& view : out_)
            view = std::string_view(to + (view.data() - from), view.size());
        line_ = to + (line_ - from);
        next_ = to + (next_ - from);
    }

private:
    // Line ends in [next_, limit); the byte after a CR is looked at if it lies before `end`.
    void Scan(const char* limit, const char* end)
    {
        const char* p = next_;
        auto endLine = [&](const char* at) {
            if (at < line_)  // the LF of a CR LF, already taken with its CR
                return;
            out_.emplace_back(line_, static_cast<std::size_t>(at - line_));
            if (*at == '\r' && at + 1 < end && at[1] == '\n')
                ++at;
            line_ = at + 1;
        };
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; limit - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            for (; mask != 0; mask &= mask - 1)
                endLine(p + __builtin_ctz(mask));
        }
#endif
        for (; p < limit; ++p)
            if (*p == '\r' || *p == '\n')
                endLine(p);
        next_ = limit;
    }

    const char* line_;  // start of the current line
    const char* next_;  // first byte not yet looked at
    LineViews& out_;
};

// Mail lines are rarely shorter than this on average; more lines just grow the vector.
std::size_t EstimatedLines(std::size_t size) { return size / 64 + 16; }

// The buffer is sized from the file's length (a guess for a pipe) and read into uninitialised,
// a piece at a time, each piece split while it is still in the cache. `st` is what fstat(2)
// said of `fd`.
TextFile ReadTextFile(int fd, const std::string& fileName, const struct stat& st)
{
    constexpr std::size_t kPiece = 256 * 1024;
    // A file read in one piece gains nothing from read-ahead advice.
    const bool small = S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(kPiece);
    if (!small)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 64 * 1024;
    TextFile text{NewUninitialisedBytes(capacity), 0, {}};
    text.lines.reserve(EstimatedLines(capacity));
    LineSplitter splitter(text.bytes.get(), text.lines);
    std::size_t used = 0;
    // Splits a piece just read; false once a zero byte ends the text. Nothing after it is
    // read: it would be cut anyway, and a device such as /dev/zero never ends.
    auto take = [&](std::size_t n) {
        char* const piece = text.bytes.get() + used;
        used += n;
        const auto* zero = static_cast<const char*>(std::memchr(piece, '\0', n));
        if (zero == nullptr) {
            splitter.Feed(piece + n);
            return true;
        }
        text.size = static_cast<std::size_t>(zero - text.bytes.get());
        splitter.Finish(zero);
        return false;
    };
    for (;;) {
        if (used == capacity) {
            // A small file is taken as long as it was when opened; it is read in one call.
            if (small && used == static_cast<std::size_t>(st.st_size))
                break;
            // Most files end where their length said: a small read tells, before a larger
            // buffer is taken.
            char probe[16 * 1024];
            const ssize_t n = ReadSome(fd, probe, sizeof probe);
            if (n < 0)
                throw EFOpenError(fileName);
            if (n == 0)
                break;
            capacity *= 2;
            auto grown = NewUninitialisedBytes(capacity);
            std::memcpy(grown.get(), text.bytes.get(), used);
            std::memcpy(grown.get() + used, probe, static_cast<std::size_t>(n));
            splitter.Move(text.bytes.get(), grown.get());
            text.bytes = std::move(grown);
            if (!take(static_cast<std::size_t>(n)))
                return text;
            continue;
        }
        const ssize_t n = ReadSome(fd, text.bytes.get() + used, std::min(kPiece, capacity - used));
        if (n < 0)
            throw EFOpenError(fileName);
        if (n == 0)
            break;
        if (!take(static_cast<std::size_t>(n)))
            return text;
    }
    text.size = used;
    splitter.Finish(text.bytes.get() + used);
    return text;
}

}  // namespace

TextFile ReadTextFile(int fd, const std::string& fileName)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFOpenError(fileName);
    return ReadTextFile(fd, fileName, st);
}

TextFile ReadTextFile(const std::string& fileName, Waiting waiting)
{
    // Other programs may read the file meanwhile.
    struct stat st {};
    const FileDescriptor file = OpenForReading(fileName, waiting, st);
    return ReadTextFile(file.Get(), fileName, st);
}

LineViews SplitLines(std::string_view text)
{
    LineViews lines;
    lines.reserve(EstimatedLines(text.size()));
    LineSplitter(text.data(), lines).Finish(text.data() + text.size());
    return lines;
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

void Reserve(int fd, std::size_t size)
{
    if (size < kWorthReserving)
        return;
    // The size stays that of the bytes written: a file cut short shows as short, not as
    // the whole length of mostly zeros.
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        throw EWriteError();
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
