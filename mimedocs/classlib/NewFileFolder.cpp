// The new-file folder of the file layer (classlib/Files.h): no file replaced, no link
// followed, and no file under a name of its own before it is complete.
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/Errors.h"
#include "classlib/Files.h"
#include "classlib/NewNames.h"

namespace mimedocs {

namespace {

using namespace newnames;

constexpr int kMaxPartialTries = 100;

// The hidden temporary files of the writer below begin so: a later write knows them, and
// only them, by it.
constexpr std::string_view kPartialPrefix = ".mimeview-partial-";

// True when `name` in `folder` is still the file open at `fd`.
bool StillNamed(int folder, const std::string& name, int fd)
{
    struct stat named {
    }, open{};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string RandomPartialName()
{
    std::random_device random;
    const unsigned long long bits = static_cast<unsigned long long>(random()) << 32 | random();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", bits);
    return std::string(kPartialPrefix) + hex;
}

}  // namespace

// A hidden temporary file being written, locked (flock) until it is closed.
struct NewFileFolder::Partial {
    std::string name;
    FileDescriptor file;
};

NewFileFolder::NewFileFolder(std::string path)
    : path_(std::move(path)),
      folder_(OpenRetrying(AT_FDCWD, path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
{
    if (!folder_.IsOpen())
        throw EFOpenError(path_);
}

NewFileFolder::NewFileFolder(std::string path, FileDescriptor folder)
    : path_(std::move(path)), folder_(std::move(folder))
{}

NewFileFolder NewFileFolder::Subfolder(const std::string& name) const
{
    std::string path = PathOf(name);
    if (!IsPlainName(name))
        throw EFCreateError(path);
    // The umask decides the mode, as for a folder made by mkdir(1).
    if (::mkdirat(folder_.Get(), name.c_str(), 0777) != 0 && errno != EEXIST)
        throw EFCreateError(path);
    // With O_NOFOLLOW a link opens as itself, which O_DIRECTORY then refuses.
    FileDescriptor folder(
        OpenRetrying(folder_.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen())
        throw EFCreateError(path);
    return NewFileFolder(std::move(path), std::move(folder));
}

std::string NewFileFolder::PathOf(std::string_view name) const
{
    std::string path = path_;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path.append(name);
}

std::string NewFileFolder::Write(const std::string& name, std::string_view bytes)
{
    return Write(name, bytes.size(), [bytes](const auto& put) { put(bytes); });
}

std::string NewFileFolder::Write(const std::string& name, std::size_t sizeBound,
                                 const Pieces& pieces)
{
    if (!IsPlainName(name))
        throw EFCreateError(PathOf(name));
    if (auto used = WriteUnnamed(name, sizeBound, pieces))
        return std::move(*used);
    return WriteHidden(name, sizeBound, pieces);
}

namespace {

// The pieces into `fd`, with blocks reserved for `sizeBound` bytes; those reserved past what
// was written are given back.
void WritePieces(int fd, std::size_t sizeBound, const NewFileFolder::Pieces& pieces)
{
    const bool reserved = Reserve(fd, sizeBound);
    std::size_t written = 0;
    pieces([fd, &written](std::string_view piece) {
        WriteAll(fd, piece);
        written += piece.size();
    });
    if (reserved && written < sizeBound && ::ftruncate(fd, static_cast<off_t>(written)) != 0)
        throw EWriteError();
}

}  // namespace

// The file is written unnamed (O_TMPFILE) and linked under its name once complete: if the
// program is killed or stopped meanwhile, the kernel frees it and no name ever showed it
// half written. nullopt where the file system cannot do so; nothing is named then.
std::optional<std::string> NewFileFolder::WriteUnnamed(const std::string& name,
                                                       std::size_t sizeBound, const Pieces& pieces)
{
    FileDescriptor file(OpenRetrying(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (!file.IsOpen())
        return std::nullopt;
    WritePieces(file.Get(), sizeBound, pieces);
    std::optional<std::string> used =
        ClaimFreeName(name, nextNumber_[name], PathOf(name), [&](const std::string& candidate) {
            return LinkUnnamed(file.Get(), folder_.Get(), candidate, PathOf(candidate));
        });
    if (!used)
        return std::nullopt;
    try {
        file.CloseChecked();
    } catch (...) {
        ::unlinkat(folder_.Get(), used->c_str(), 0);
        throw;
    }
    return used;
}

// Where unnamed files are not to be had (vfat, exfat, some NFS and FUSE mounts): the file is
// written under a hidden temporary name in the same folder, locked while it is written, and
// moved to its free name once complete. A run killed meanwhile leaves only that hidden file,
// which the next write into the folder removes once its lock is free.
std::string NewFileFolder::WriteHidden(const std::string& name, std::size_t sizeBound,
                                       const Pieces& pieces)
{
    if (!swept_) {
        swept_ = true;
        RemoveAbandonedPartials();
    }
    Partial partial = CreatePartial(name);
    std::optional<std::string> used;
    try {
        WritePieces(partial.file.Get(), sizeBound, pieces);
        used =
            ClaimFreeName(name, nextNumber_[name], PathOf(name), [&](const std::string& candidate) {
                return MovePartial(partial.name, candidate) ? Claim::Made : Claim::Taken;
            });
    } catch (...) {
        ::unlinkat(folder_.Get(), partial.name.c_str(), 0);
        throw;
    }
    try {
        partial.file.CloseChecked();
    } catch (...) {
        ::unlinkat(folder_.Get(), used->c_str(), 0);
        throw;
    }
    return std::move(*used);
}

NewFileFolder::Partial NewFileFolder::CreatePartial(const std::string& name)
{
    for (int tries = 0; tries < kMaxPartialTries; ++tries) {
        Partial partial{RandomPartialName(), {}};
        partial.file = FileDescriptor(
            OpenRetrying(folder_.Get(), partial.name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!partial.file.IsOpen()) {
            if (errno == EEXIST)
                continue;
            throw EFCreateError(PathOf(name));
        }
        // A file system without locks locks nothing, and then no sweep (which cannot lock
        // either) removes the file. EWOULDBLOCK is a sweep that took the file between its
        // creation and the lock: it is about to remove it.
        if (::flock(partial.file.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        if (StillNamed(folder_.Get(), partial.name, partial.file.Get()))
            return partial;
    }
    throw EFCreateError(PathOf(name));
}

// Moves the complete hidden file to `name`, never over a file there; false when `name` is
// taken. renameat2's RENAME_NOREPLACE does it in one step; where the file system refuses the
// flag (EINVAL on NFS and some FUSE mounts), a link to the name and the hidden name's
// removal; where it has no links either, an empty file claims the name first and the
// complete one then replaces it.
bool NewFileFolder::MovePartial(const std::string& partial, const std::string& name)
{
    const int folder = folder_.Get();
    if (!noReplaceRefused_) {
        if (::renameat2(folder, partial.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS)
            throw EFCreateError(PathOf(name));
        noReplaceRefused_ = true;
    }
    if (!linkRefused_) {
        if (::linkat(folder, partial.c_str(), folder, name.c_str(), 0) == 0) {
            ::unlinkat(folder, partial.c_str(), 0);
            return true;
        }
        if (errno == EEXIST)
            return false;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            throw EFCreateError(PathOf(name));
        linkRefused_ = true;
    }
    FileDescriptor claim(OpenRetrying(folder, name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!claim.IsOpen()) {
        if (errno == EEXIST)
            return false;
        throw EFCreateError(PathOf(name));
    }
    if (!StillNamed(folder, name, claim.Get()))
        throw EFCreateError(PathOf(name));
    if (::renameat(folder, partial.c_str(), folder, name.c_str()) != 0) {
        ::unlinkat(folder, name.c_str(), 0);
        throw EFCreateError(PathOf(name));
    }
    return true;
}

// Removes the hidden files of writes that were killed here. A file another run is still
// writing is locked, and stays; a folder one may write into but not list keeps them all.
void NewFileFolder::RemoveAbandonedPartials()
{
    for (const std::string& partial : FolderEntries(folder_.Get(), kPartialPrefix)) {
        const FileDescriptor file = LockFreeFile(folder_.Get(), partial.c_str());
        if (file.IsOpen() && StillNamed(folder_.Get(), partial, file.Get()))
            ::unlinkat(folder_.Get(), partial.c_str(), 0);
    }
}

}  // namespace mimedocs
