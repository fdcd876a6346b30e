#include "MailboxFile.h"

#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/Errors.h"
#include "classlib/MappedFile.h"

namespace mimedocs {

namespace {

// IsMbox reads the first line, of at most 998 characters, and the byte after it.
constexpr std::size_t kMboxProbe = 1024;

std::size_t PageSize()
{
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

MailboxFile::MailboxFile(std::string path, Waiting waiting, bool standardInput)
    : path_(std::move(path)), waiting_(waiting)
{
    if (standardInput) {
        ReadWhole(STDIN_FILENO);
        return;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode) && IsMaildir(path_)) {
        files_ = MaildirMessages(path_);
        kind_ = Kind::Maildir;
        size_ = files_.size();
        return;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        size_ = static_cast<std::uint64_t>(st.st_size);
        OpenMbox(OpenForReading(path_, waiting_));
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode)) {
        // A pipe (a process substitution, a FIFO) cannot be read twice, and its writer is not
        // to see a second open: it is read whole here, once, and may hold a mailbox too.
        const FileDescriptor file = OpenForReading(path_, waiting_);
        ReadWhole(file.Get());
    }
}

MailboxFile::~MailboxFile() = default;

void MailboxFile::OpenMbox(FileDescriptor file)
{
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return;
    // The first line tells; a message file is not mapped for it.
    char first[kMboxProbe];
    const ssize_t n = ::pread(file.Get(), first, sizeof first, 0);
    if (n <= 0 || !IsMbox(std::string_view(first, static_cast<std::size_t>(n))))
        return;
    const auto size = static_cast<std::size_t>(st.st_size);
    mapping_ = MapReadOnly(file.Get(), size);
    if (mapping_ == nullptr)
        return;
    mapped_ = mapping_.get();
    file_ = std::move(file);
    size_ = size;
    kind_ = Kind::Mbox;
    scanner_.emplace(Text());
}

// Standard input or a pipe cannot be read twice, so it is read whole, by the file layer's
// rules.
void MailboxFile::ReadWhole(int fd)
{
    wasRead_ = true;
    read_ = ReadTextFile(fd, path_, false);
    size_ = read_.size;
    if (IsMbox(Text())) {
        kind_ = Kind::Mbox;
        scanner_.emplace(Text());
    }
}

std::string_view MailboxFile::Text() const
{
    return mapped_ != nullptr ? std::string_view(mapped_, size_) : read_.Text();
}

// Given back a large piece at a time: each call costs every thread of the process a flush of
// its address translations.
void MailboxFile::ReleaseIndexed(std::size_t to)
{
    constexpr std::size_t kPiece = std::size_t{64} << 20;
    if (mapped_ == nullptr || to < released_ + kPiece)
        return;
    const std::size_t end = to / PageSize() * PageSize();
    // Only a hint: the pages come back from the file if they are read again.
    ::madvise(const_cast<char*>(mapped_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

bool MailboxFile::IndexNext()
{
    switch (kind_) {
    case Kind::Message:
        if (count_ == 1)
            return false;
        count_ = 1;
        return true;
    case Kind::Maildir:
        if (count_ == files_.size())
            return false;
        ++count_;
        return true;
    case Kind::Mbox: {
        MboxSpan span;
        if (!scanner_->Next(span))
            return false;
        spans_.push_back(span);
        ++count_;
        ReleaseIndexed(span.begin);
        return true;
    }
    }
    return false;
}

std::uint64_t MailboxFile::IndexedAmount() const
{
    switch (kind_) {
    case Kind::Mbox:
        return scanner_->Position();
    case Kind::Maildir:
        return count_;
    case Kind::Message:
        break;
    }
    return size_;
}

MailboxMessage MailboxFile::Message(std::size_t index) const
{
    MailboxMessage message;
    message.index = index;
    if (kind_ == Kind::Mbox)
        message.span = spans_.at(index);
    else if (kind_ == Kind::Maildir)
        message.file = files_.at(index);
    return message;
}

std::string MailboxFile::Label(const MailboxMessage& message) const
{
    return kind_ == Kind::Maildir ? message.file : std::to_string(message.index + 1);
}

void MailboxFile::LoadFile(const std::string& file, StringList& list) const
{
    if (mapMessages_)
        list.MapFromFile(file);
    else
        list.LoadFromFile(file, waiting_);
}

void MailboxFile::Load(const MailboxMessage& message, StringList& list) const
{
    switch (kind_) {
    case Kind::Message:
        if (wasRead_)
            list.SetText(std::string(read_.Text()));
        else
            LoadFile(path_, list);
        return;
    case Kind::Maildir:
        LoadFile(path_ + "/" + message.file, list);
        return;
    case Kind::Mbox: {
        const MboxSpan span = message.span;
        if (wasRead_) {
            list.SetText(MboxMessageText(Text().substr(span.begin, span.end - span.begin)));
            return;
        }
        // Read on its own, so that the pages of the mapping stay the index's, and a file cut
        // short since its index fails instead of faulting.
        std::string raw(span.end - span.begin, '\0');
        if (!ReadAt(file_.Get(), raw.data(), raw.size(), static_cast<off_t>(span.begin)))
            throw EFOpenError(path_);
        list.SetText(raw.find(">From ") == std::string::npos ? std::move(raw)
                                                             : MboxMessageText(raw));
        return;
    }
    }
}

}  // namespace mimedocs
