#include "Extract.h"

#include <cerrno>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

#include "SafeFileName.h"
#include "classlib/FileDescriptor.h"

namespace mimedump {

namespace {

using mimedocs::EFCreateError;
using mimedocs::EFOpenError;
using mimedocs::EWriteError;
using mimedocs::FileDescriptor;

// A hostile file system (or directory) that answers EEXIST for every name must not keep
// us looping.
constexpr int kMaxNumberedNames = 100000;

// A file being written: removed again unless Keep() is reached.
class NewFile {
public:
    NewFile(int directoryFd, std::string name, int fd)
        : directoryFd_(directoryFd), name_(std::move(name)), fd_(fd)
    {
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        if (!kept_) {
            if (fd_.Get() >= 0)
                fd_.Close();
            ::unlinkat(directoryFd_, name_.c_str(), 0);
        }
    }
    int Fd() const { return fd_.Get(); }
    void Keep()
    {
        if (!fd_.Close())
            throw EWriteError();
        kept_ = true;
    }

private:
    int directoryFd_;
    std::string name_;
    FileDescriptor fd_;
    bool kept_ = false;
};

// Allocates the file's blocks before a large write: a full disk is known before any byte is
// written, and the file system lays the file out at once instead of page by page (a 64 MiB
// attachment is written in about two thirds of the time, and much more evenly).
void Reserve(int fd, std::size_t size)
{
    constexpr std::size_t kWorthReserving = std::size_t{1} << 20;
    if (size < kWorthReserving)
        return;
    if (::fallocate(fd, 0, 0, static_cast<off_t>(size)) == 0)
        return;
    // Where the file system cannot reserve blocks, the write itself will tell.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        throw EWriteError();
}

class Extractor {
public:
    explicit Extractor(const std::string& directory)
        : directory_(directory),
          directoryFd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (directoryFd_.Get() < 0)
            throw EFOpenError(directory);
    }

    void Write(const std::string& baseName, std::string_view bytes)
    {
        NewFile file = Create(baseName);
        Reserve(file.Fd(), bytes.size());
        mimedocs::WriteAll(file.Fd(), bytes);
        file.Keep();
    }

private:
    // Opens a new file under `baseName` or, when that is taken, under its first free
    // numbered name. Numbering for a name resumes where it stopped, so that many
    // attachments of one name cost one attempt each.
    NewFile Create(const std::string& baseName)
    {
        int& number = nextNumber_[baseName];
        for (int tries = 0; tries <= kMaxNumberedNames; ++tries, ++number) {
            std::string name = number == 0 ? baseName : mimedocs::NumberedFileName(baseName, number);
            const int fd = ::openat(directoryFd_.Get(), name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ++number;
                return NewFile(directoryFd_.Get(), std::move(name), fd);
            }
            if (errno != EEXIST)
                throw EFCreateError(PathOf(name));
        }
        throw EFCreateError(PathOf(baseName));
    }

    std::string PathOf(std::string_view name) const
    {
        std::string path = directory_;
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path.append(name);
    }

    std::string directory_;
    FileDescriptor directoryFd_;
    std::unordered_map<std::string, int> nextNumber_;
};

}  // namespace

void ExtractAttachments(const mimedocs::TMimeDoc& doc, const std::string& directory)
{
    Extractor extractor(directory);
    const int count = doc.Attachments().Count();
    for (int i = 0; i < count; ++i) {
        const mimedocs::TAttachment& attachment = doc.GetAttachment(i);
        std::string name = mimedocs::SafeFileName(attachment.FileName);
        if (name.empty())
            name = "attachment-" + std::to_string(i + 1);
        extractor.Write(name, attachment.Data.Bytes());
    }
}

}  // namespace mimedump
