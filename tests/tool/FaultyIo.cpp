// Faults for the tests, put under a program with LD_PRELOAD, each set by one variable:
//   MIMEVIEW_FAULT_KILL_AFTER=N  the program is killed (SIGKILL) once it has written N bytes
//                                to regular files, as when a user or the system kills it
//                                in the middle of a file;
//   MIMEVIEW_FAULT_NO_TMPFILE=1  opening an unnamed file (O_TMPFILE) fails with EOPNOTSUPP,
//                                as on file systems that have none;
//   MIMEVIEW_FAULT_NO_RENAME_NOREPLACE=1  renameat2 with flags fails with EINVAL, as on NFS
//                                and some FUSE file systems;
//   MIMEVIEW_FAULT_NO_LINK=1     linkat fails with EPERM, as on file systems without hard
//                                links (vfat);
//   MIMEVIEW_FAULT_CLOSE=TEXT    closing a file open for writing whose path holds TEXT
//                                fails with EIO after the close, as NFS reports data it
//                                could not store;
//   MIMEVIEW_FAULT_TRUNCATE_MAPPED=N  a regular file mapped read-only is cut to N bytes
//                                right after the mapping is made, as when another program
//                                truncates it while it is read;
//   MIMEVIEW_FAULT_TRUNCATE_MAPPED_ON_WRITE=N  the last regular file mapped read-only is cut
//                                to N bytes at the first write to a regular file, as when it
//                                is truncated while the bytes decoded from it are written;
//   MIMEVIEW_FAULT_VANISH=TEXT   opening a file for reading whose path holds TEXT fails with
//                                ENOENT, as when a mail client moves a Maildir message
//                                away between the listing of its folder and its read;
//   MIMEVIEW_FAULT_THREADS=N     creating a thread fails with EAGAIN once N have been made, as
//                                under a limit on the user's processes (ulimit -u) or a
//                                container's on its tasks.
#include <dlfcn.h>
#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <class Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

long long g_written = 0;
// The file MIMEVIEW_FAULT_TRUNCATE_MAPPED_ON_WRITE cuts, until it is cut.
std::string g_mappedPath;

std::string PathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool IsRegularFile(int fd)
{
    struct stat st {};
    return fd > STDERR_FILENO && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int OpenAt(const char* name, int dirfd, const char* path, int flags, va_list args)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        mode = static_cast<mode_t>(va_arg(args, int));
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("MIMEVIEW_FAULT_NO_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const char* vanished = std::getenv("MIMEVIEW_FAULT_VANISH");
    if (vanished != nullptr && *vanished != '\0' && (flags & O_ACCMODE) == O_RDONLY &&
        (flags & (O_DIRECTORY | O_PATH)) == 0 && std::strstr(path, vanished) != nullptr) {
        errno = ENOENT;
        return -1;
    }
    using OpenAtFunction = int (*)(int, const char*, int, ...);
    return Next<OpenAtFunction>(name)(dirfd, path, flags, mode);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t size)
{
    using WriteFunction = ssize_t (*)(int, const void*, size_t);
    static const WriteFunction next = Next<WriteFunction>("write");
    const char* cut = std::getenv("MIMEVIEW_FAULT_TRUNCATE_MAPPED_ON_WRITE");
    if (cut != nullptr && !g_mappedPath.empty() && IsRegularFile(fd)) {
        ::truncate(g_mappedPath.c_str(), std::atoll(cut));
        g_mappedPath.clear();
    }
    const char* limit = std::getenv("MIMEVIEW_FAULT_KILL_AFTER");
    if (limit != nullptr && IsRegularFile(fd)) {
        const long long room = std::atoll(limit) - g_written;
        if (static_cast<long long>(size) >= room) {
            if (room > 0)
                next(fd, buffer, static_cast<size_t>(room));
            ::kill(::getpid(), SIGKILL);
        }
        g_written += static_cast<long long>(size);
    }
    return next(fd, buffer, size);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = OpenAt("openat", dirfd, path, flags, args);
    va_end(args);
    return fd;
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = OpenAt("openat64", dirfd, path, flags, args);
    va_end(args);
    return fd;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument)
{
    using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const CreateFunction next = Next<CreateFunction>("pthread_create");
    static std::atomic<long long> made{0};
    const char* limit = std::getenv("MIMEVIEW_FAULT_THREADS");
    if (limit != nullptr && made.fetch_add(1) >= std::atoll(limit))
        return EAGAIN;
    return next(thread, attributes, start, argument);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags)
{
    if (flags != 0 && std::getenv("MIMEVIEW_FAULT_NO_RENAME_NOREPLACE") != nullptr) {
        errno = EINVAL;
        return -1;
    }
    using RenameFunction = int (*)(int, const char*, int, const char*, unsigned int);
    static const RenameFunction next = Next<RenameFunction>("renameat2");
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    if (std::getenv("MIMEVIEW_FAULT_NO_LINK") != nullptr) {
        errno = EPERM;
        return -1;
    }
    using LinkFunction = int (*)(int, const char*, int, const char*, int);
    static const LinkFunction next = Next<LinkFunction>("linkat");
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset)
{
    using MapFunction = void* (*)(void*, size_t, int, int, int, off_t);
    static const MapFunction next = Next<MapFunction>("mmap");
    void* const map = next(address, size, protection, flags, fd, offset);
    const char* length = std::getenv("MIMEVIEW_FAULT_TRUNCATE_MAPPED");
    if (map != MAP_FAILED && length != nullptr && protection == PROT_READ && IsRegularFile(fd))
        ::truncate(PathOf(fd).c_str(), std::atoll(length));
    if (map != MAP_FAILED && protection == PROT_READ && IsRegularFile(fd) &&
        std::getenv("MIMEVIEW_FAULT_TRUNCATE_MAPPED_ON_WRITE") != nullptr)
        g_mappedPath = PathOf(fd);
    return map;
}

int close(int fd)
{
    using CloseFunction = int (*)(int);
    static const CloseFunction next = Next<CloseFunction>("close");
    const char* marker = std::getenv("MIMEVIEW_FAULT_CLOSE");
    bool fail = false;
    if (marker != nullptr && *marker != '\0') {
        const int flags = ::fcntl(fd, F_GETFL);
        fail = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY &&
               PathOf(fd).find(marker) != std::string::npos;
    }
    const int result = next(fd);
    if (fail) {
        errno = EIO;
        return -1;
    }
    return result;
}

}  // extern "C"
