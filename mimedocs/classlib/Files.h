// The file layer: every file the program reads or writes goes through these few calls, so
// that all of them retry after signals, report a failure to store data, and create files
// by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

#include "classlib/HugePages.h"
#include "classlib/Lines.h"

namespace mimedocs {

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now and raises EWriteError when the close fails: some file systems (NFS among
    // them) report only there that written data could not be stored.
    void CloseChecked();

private:
    int fd_ = -1;
};

// Whether reading a file may wait for data that has not come yet: a FIFO waits for a writer
// to open it and a pipe or a terminal for its writer to write.
enum class Waiting {
    // As cat(1) does: a command-line tool waits as long as its input takes.
    Unbounded,
    // A window must not hang: a file that is not a regular file or a disk must have data (or
    // see its writer come and go) within kMaxDataWaitMs of the open, and each later read
    // waits at most as long. A pipe whose writer writes (a process substitution) still reads
    // to its end; a FIFO without a writer, or one whose writer is silent, fails.
    Bounded,
};

inline constexpr int kMaxDataWaitMs = 500;

// Opens an existing file for reading; other programs may read it meanwhile. A signal during
// an open that waits is no fault of the file, so the open is made again. EFOpenError when
// the file cannot be opened or is a folder.
FileDescriptor OpenForReading(const std::string& fileName, Waiting waiting = Waiting::Unbounded);
// The same, with what fstat(2) said of the file.
FileDescriptor OpenForReading(const std::string& fileName, Waiting waiting, struct stat& st);

// read(2), made again when a signal interrupts it; -1 on an error. On a descriptor opened
// with Waiting::Bounded, -1 with EAGAIN once no data came for kMaxDataWaitMs.
ssize_t ReadSome(int fd, void* buffer, std::size_t size);

// Reads `size` bytes at `offset` of a regular file (pread(2), made again after a signal or a
// short read); false when the file ends before them or cannot be read. Threads may read one
// descriptor at once.
bool ReadAt(int fd, char* buffer, std::size_t size, off_t offset);

// Views of a list's own entries.
using LineViews = std::vector<std::string_view, HugePageAllocator<std::string_view>>;

// A text file read whole, in one block, and its lines: where each starts in that block, and
// read through Lines(), cut at CR, LF or CR LF, the line ends left out. A line end at the very
// end of the text adds no empty line.
struct TextFile {
    LargeBytes bytes;
    std::size_t size = 0;  // the text's length
    LineTable starts;

    std::string_view Text() const { return {bytes.get(), size}; }
    mimedocs::Lines Lines() const { return starts.Of(bytes.get()); }
};

// What is read of a pipe, a socket or a terminal, which need not end: more fails the open.
inline constexpr std::uint64_t kMaxStreamBytes = std::uint64_t{4} << 30;

// Reads every byte of the file (a zero byte is text like any other, RFC 2045 2.9) and splits
// it into lines. EFOpenError for a file that cannot be opened, or read to its end (with
// Waiting::Bounded: a FIFO without a writer, a pipe whose writer is silent), a character
// device other than a terminal (/dev/zero, /dev/urandom: at once, before any read), and a
// pipe, socket or terminal that gives more than `streamLimit` bytes.
TextFile ReadTextFile(const std::string& fileName, Waiting waiting = Waiting::Unbounded);
// The same from a descriptor that is open already, such as standard input, read from where it
// stands to its end; `name` stands for it in the error text. The descriptor stays open.
// `split` false leaves Lines() empty, for a reader that cuts the text its own way.
TextFile ReadTextFile(int fd, const std::string& name, bool split = true,
                      std::uint64_t streamLimit = kMaxStreamBytes);

// The same for a regular file of kMapMinimum bytes or more, mapped read-only instead of read
// (classlib/MappedFile.h): the text is only split, and the pages stay the file's. Once its
// lines have been read, MappingIntact(bytes) tells whether the file kept every byte meanwhile.
// Other files are read as ReadTextFile reads them.
TextFile MapTextFile(const std::string& fileName);

// The lines of a text in memory, split as a file's are; LineTable::Of(text) reads them.
LineTable SplitLines(std::string_view text);

// Makes a write past the process's file-size limit (RLIMIT_FSIZE) fail with EFBIG, and so
// raise EWriteError like a full disk, instead of killing the program with SIGXFSZ half-way
// through a file. For the programs to call at their start.
void ReportFileSizeLimitAsError();

// openat(2), made again when a signal interrupts it; -1 on an error.
int OpenRetrying(int folder, const char* name, int flags, mode_t mode = 0);

// The names in the folder open at `folder` (an O_PATH descriptor will do) that begin with
// `prefix`, "." and ".." left out; none when it cannot be listed. `folder` stays as it was.
std::vector<std::string> FolderEntries(int folder, std::string_view prefix = {});

// `name` in `folder`, opened without following a link and locked (flock(2), LOCK_EX) without
// waiting, when it is a regular file whose lock no other process holds; closed otherwise.
// How a writer's lock file tells a live writer from one that was killed.
FileDescriptor LockFreeFile(int folder, const char* name);

// Writes all of `bytes`, or raises EWriteError.
void WriteAll(int fd, std::string_view bytes);

// Asks the file system for the blocks of a file of `size` bytes before a large write, so
// that a full disk shows before any byte is written and the file is laid out at once. The
// file's size stays that of what is written (FALLOC_FL_KEEP_SIZE). EWriteError when there is
// no room; nothing where the file system cannot reserve. True when blocks were reserved.
bool Reserve(int fd, std::size_t size);

// Creates or replaces `fileName` with `bytes`. A file is replaced only once the new content
// is whole: the bytes go to a new file in the same folder, which is renamed over the name
// after a complete write, a sync and a checked close, so on any failure the old file is
// unchanged and no new file is left. The replaced file keeps its permission bits (not its
// owner, ACLs or other hard links); a link keeps pointing to the file it names. Where the
// folder takes no new file but the file can be written, it is written in place, as a device
// or a FIFO always is. EFCreateError when it cannot be created, EWriteError when the bytes
// could not all be stored.
void WriteFile(const std::string& fileName, std::string_view bytes);

// A folder that new files are written into by rules that keep what is there safe: no file
// is ever replaced and no link followed; a name that is taken gets a number before its
// extension ("report.pdf", "report-1.pdf", ...); and a file appears under its name only once
// it is complete, so an interrupted or failed write leaves nothing behind under a name of its
// own. Where the file system has no unnamed files (vfat, exfat), a write killed half-way
// leaves at most a hidden temporary file, which a later write into the folder removes.
class NewFileFolder {
public:
    // Opened for its path only, so a folder one may write but not list will do.
    // EFOpenError when it cannot be opened as a folder.
    explicit NewFileFolder(std::string path);

    // Writes `bytes` as a new file under `name` (a plain file name, no folders) or its first
    // free numbered name, and returns the name used. EFCreateError when no file can be made,
    // EWriteError when the bytes could not all be stored.
    std::string Write(const std::string& name, std::string_view bytes);
    // The same for bytes made a piece at a time: `pieces(put)` hands each piece to `put` in
    // order. `sizeBound` is at least their size, for the blocks reserved up front.
    using Pieces = std::function<void(const std::function<void(std::string_view)>& put)>;
    std::string Write(const std::string& name, std::size_t sizeBound, const Pieces& pieces);

    // The folder `name` (a plain file name) inside this one, made if it is missing and used
    // as it is if it exists, for new files by the same rules. A link is not followed, even to
    // a folder. EFCreateError when it cannot be made or `name` is not a folder.
    NewFileFolder Subfolder(const std::string& name) const;

    // `name` in the folder, as the user named the folder.
    std::string PathOf(std::string_view name) const;

private:
    NewFileFolder(std::string path, FileDescriptor folder);
    std::optional<std::string> WriteUnnamed(const std::string& name, std::size_t sizeBound,
                                            const Pieces& pieces);
    std::string WriteHidden(const std::string& name, std::size_t sizeBound, const Pieces& pieces);
    struct Partial;
    Partial CreatePartial(const std::string& name);
    bool MovePartial(const std::string& partial, const std::string& name);
    void RemoveAbandonedPartials();

    std::string path_;
    FileDescriptor folder_;
    // Numbering of a name resumes where it stopped, so that many files of one name cost one
    // attempt each.
    std::unordered_map<std::string, int> nextNumber_;
    // What the hidden way of writing learnt of the folder: whether the temporary files that
    // killed runs left have been looked for, and whether renameat2(RENAME_NOREPLACE), then
    // link(2), were refused.
    bool swept_ = false;
    bool noReplaceRefused_ = false;
    bool linkRefused_ = false;
};

}  // namespace mimedocs
