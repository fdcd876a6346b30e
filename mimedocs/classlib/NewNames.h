// How the file layer gives a new file a name no file has (classlib/Files.cpp and
// classlib/NewFileFolder.cpp): one loop over a name and its numbered names, and the link that
// names an unnamed file.
#pragma once

#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "classlib/Errors.h"
#include "classlib/FileNames.h"

namespace mimedocs::newnames {

// A hostile file system (or folder) that answers EEXIST for every name must not keep us
// looping.
inline constexpr int kMaxNumberedNames = 100000;

// One path component that names an entry of a folder, not the folder or its parent.
inline bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// What became of a name offered for a new file.
enum class Claim { Made, Taken, Unsupported };

// Offers `name`, then its numbered names from `number` on, to `claim` until one is made, and
// moves `number` past it. nullopt when `claim` finds the way it makes files unsupported.
template <class ClaimName>
std::optional<std::string> ClaimFreeName(const std::string& name, int& number,
                                         const std::string& path, ClaimName&& claim)
{
    for (int tries = 0; tries <= kMaxNumberedNames; ++tries, ++number) {
        std::string candidate = number == 0 ? name : NumberedFileName(name, number);
        switch (claim(candidate)) {
        case Claim::Made:
            ++number;
            return candidate;
        case Claim::Unsupported:
            return std::nullopt;
        case Claim::Taken:
            break;
        }
    }
    throw EFCreateError(path);
}

// Gives the unnamed file open at `fd` the name `name` in `folder`, never over a file there.
// Linking by descriptor needs a capability most users lack; the descriptor's entry under
// /proc, as open(2) describes for O_TMPFILE, needs none.
inline Claim LinkUnnamed(int fd, int folder, const std::string& name, const std::string& path)
{
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return Claim::Made;
    if (errno == EEXIST)
        return Claim::Taken;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return Claim::Made;
    if (errno == EEXIST)
        return Claim::Taken;
    if (errno == ENOENT)  // no /proc
        return Claim::Unsupported;
    throw EFCreateError(path);
}

}  // namespace mimedocs::newnames
