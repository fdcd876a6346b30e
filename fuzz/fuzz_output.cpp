// libFuzzer target: see fuzztargets::Output in OutputTarget.h.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

#include "FuzzMain.h"
#include "OutputTarget.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::Output)

// openat(2) as the C library has it, but refusing unnamed files while the target asks for a
// file system without them: the component's calls come here before the library's.
extern "C" int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && fuzztargets::refuseUnnamedFiles) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using OpenAt = int (*)(int, const char*, int, ...);
    static const auto next = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
    return next(folder, path, flags, mode);
}
