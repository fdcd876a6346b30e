// The folder Open writes attachments into before it hands them to other programs.
#pragma once

#include <string>

#include "classlib/Files.h"

namespace viewer {

// A new folder PREFIX-XXXXXX in a parent folder, with mode 0700 so that no other user can
// read or swap what is handed over. It holds a lock file, locked with flock(2) for the
// folder's life, which tells a running program's folder from one left by a program that was
// killed; the folder is removed with everything in it when its owner goes.
class PrivateFolder {
public:
    // EFCreateError when the folder or its lock cannot be made.
    PrivateFolder(const std::string& parent, const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    mimedocs::FileDescriptor lock_;
};

// The folder temporary files go into: TMPDIR when it names a folder this user may write into
// and enter by an absolute path, else the system's default (P_tmpdir, /tmp); never the current
// folder, which a missing, empty or relative TMPDIR would give.
std::string TemporaryFolder();

// The name of the lock file in each private folder.
inline constexpr const char* kPrivateFolderLock = ".lock";

// Removes the private folders PREFIX-XXXXXX in `parent` that programs killed before their end
// left behind: folders of this user (owned by them, mode 0700) whose lock file no running
// program holds. No link is followed, neither to a folder nor inside one.
void RemoveStalePrivateFolders(const std::string& parent, const std::string& prefix);

}  // namespace viewer
