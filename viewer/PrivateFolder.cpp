#include "PrivateFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/Errors.h"

namespace viewer {

namespace {

// Folders inside a private folder go no deeper than this; Open writes none.
constexpr int kMaxDepth = 8;

// Removes the folder `name` in `parent` with everything in it, by descriptors relative to
// each other, so that a link is removed as itself and never followed.
void RemoveTree(int parent, const char* name, int depth = 0)
{
    const mimedocs::FileDescriptor folder(
        ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen())
        return;
    for (const std::string& entry : mimedocs::FolderEntries(folder.Get())) {
        if (::unlinkat(folder.Get(), entry.c_str(), 0) != 0 && errno == EISDIR && depth < kMaxDepth)
            RemoveTree(folder.Get(), entry.c_str(), depth + 1);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

bool IsPrivateFolderName(const std::string& name, const std::string& prefix)
{
    return name.size() == prefix.size() + 7 && name.starts_with(prefix + "-");
}

}  // namespace

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    struct stat st {};
    if (folder != nullptr && folder[0] == '/' && ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) &&
        ::access(folder, W_OK | X_OK) == 0)
        return folder;
    return P_tmpdir;
}

PrivateFolder::PrivateFolder(const std::string& parent, const std::string& prefix)
{
    std::string pattern = parent + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw mimedocs::EFCreateError(pattern);
    path_ = pattern;
    // Locked under a name of its own, then named: a program cleaning up at its start never
    // finds the lock file before it is locked.
    const std::string folderLock = path_ + "/" + kPrivateFolderLock;
    const std::string newLock = folderLock + ".new";
    lock_ = mimedocs::FileDescriptor(
        ::open(newLock.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock_.IsOpen() || ::flock(lock_.Get(), LOCK_EX | LOCK_NB) != 0 ||
        ::rename(newLock.c_str(), folderLock.c_str()) != 0) {
        RemoveTree(AT_FDCWD, path_.c_str());
        throw mimedocs::EFCreateError(path_);
    }
}

PrivateFolder::~PrivateFolder() { RemoveTree(AT_FDCWD, path_.c_str()); }

void RemoveStalePrivateFolders(const std::string& parent, const std::string& prefix)
{
    const mimedocs::FileDescriptor parentFolder(
        ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFolder.IsOpen())
        return;
    const int parentFd = parentFolder.Get();
    for (const std::string& name : mimedocs::FolderEntries(parentFd, prefix + "-")) {
        if (!IsPrivateFolderName(name, prefix))
            continue;
        mimedocs::FileDescriptor folder(
            ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!folder.IsOpen() || ::fstat(folder.Get(), &st) != 0 || st.st_uid != ::geteuid() ||
            (st.st_mode & 07777) != 0700)
            continue;
        // Held while the folder goes, so that no other start removes it at the same time.
        const mimedocs::FileDescriptor lock =
            mimedocs::LockFreeFile(folder.Get(), kPrivateFolderLock);
        if (!lock.IsOpen())
            continue;
        RemoveTree(parentFd, name.c_str());
    }
}

}  // namespace viewer
