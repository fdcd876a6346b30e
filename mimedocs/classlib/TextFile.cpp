#include "classlib/Files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/Errors.h"
#include "classlib/LineSplit.h"
#include "classlib/MappedFile.h"
#include "classlib/PagesAhead.h"

namespace mimedocs {

namespace {

// Cuts text into lines at CR, LF or CR LF, as the text arrives: Feed() takes the bytes up to
// a point and Finish() the rest, whose last line needs no line end. A line end at the very end
// of the text adds no empty line. One pass looks for both line-end characters, sixteen bytes
// at a time, and keeps where each line starts.
class LineSplitter {
public:
    // `end` is the end of the room the text is read into; with `whole`, the text is all
    // there already (a mapped file, a text), so the lines can be counted when there are more
    // than the estimate made room for.
    LineSplitter(const char* text, const char* end, LineTable& out, bool whole)
        : text_(text), line_(text), next_(text), end_(end), whole_(whole), out_(out)
    {}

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
        const bool open = line_ < end;
        if (open)
            Add(line_, 0);
        out_.Finish(static_cast<std::size_t>(end - text_), open);
    }

    // The text moved to `to`, into room that ends at `end` (a buffer that had to grow).
    void Move(const char* to, const char* end)
    {
        line_ = to + (line_ - text_);
        next_ = to + (next_ - text_);
        text_ = to;
        end_ = end;
    }

private:
    void Add(const char* line, unsigned endLength)
    {
        if (out_.Full()) [[unlikely]]
            Grow(line);
        out_.Add(static_cast<std::size_t>(line - text_), endLength);
    }

    // Room for the lines to come: guessed from the lines per byte so far, so that a text of
    // empty lines is not grown twenty times over. Where the text is all there, the lines
    // left are counted once a guess has fallen short, which bounds the growing to twice.
    void Grow(const char* at)
    {
        const std::size_t count = out_.Count();
        if (whole_ && guessed_) {
            out_.Reserve(count + CountLineEnds(at, end_) + 1);
            return;
        }
        guessed_ = true;
        const auto seen = static_cast<double>(at - text_) + 1;
        const auto room = static_cast<double>(end_ - text_);
        const auto guess = static_cast<std::size_t>(static_cast<double>(count + 1) * room / seen);
        out_.Reserve(std::max(guess + 16, count + count / 8 + 16));
    }

    // Line ends in [next_, limit); the byte after a CR is looked at if it lies before `end`.
    // The starts go straight into the table's room, in locals the stores cannot be taken to
    // change; the table is asked only when the room is used up or a start is past 32 bits.
    // Out of line: inlined into ReadTextFile, the loop takes a tenth more instructions.
    [[gnu::noinline]] void Scan(const char* limit, const char* end)
    {
        const char* line = line_;
        LineTable::NarrowRoom room = out_.Room();
        unsigned endLengths = 0;
        ForEachLineEndByte(next_, limit, [&](const char* at) {
            if (at < line)  // the LF of a CR LF, already taken with its CR
                return true;
            const unsigned endLength = LineEndLength(at, end);
            const auto start = static_cast<std::size_t>(line - text_);
            if (room.next != room.end && start <= room.limit) [[likely]] {
                *room.next++ = static_cast<std::uint32_t>(start);
                endLengths |= endLength;
            } else {
                out_.Commit(room.next, endLengths);
                endLengths = 0;
                Add(line, endLength);
                room = out_.Room();
            }
            line = at + endLength;
            return true;
        });
        out_.Commit(room.next, endLengths);
        line_ = line;
        next_ = limit;
    }

    const char* text_;
    const char* line_;  // start of the current line
    const char* next_;  // first byte not yet looked at
    const char* end_;
    bool whole_;
    bool guessed_ = false;
    LineTable& out_;
};

// Mail lines are rarely shorter than this on average; more lines just grow the vector.
std::size_t EstimatedLines(std::size_t size) { return size / 56 + 16; }

// The buffer is sized from the file's length (a guess for a pipe) and read into uninitialised,
// a piece at a time, each piece split while it is still in the cache. `st` is what fstat(2)
// said of `fd`. Given the file's `mapping`, its bytes are there already and are only split (a
// large one on several threads).
TextFile ReadTextFile(int fd, const std::string& fileName, const struct stat& st,
                      LargeBytes mapping = nullptr, bool split = true,
                      std::uint64_t streamLimit = kMaxStreamBytes)
{
    // A device such as /dev/zero never ends; a terminal does when its user says so.
    if (S_ISCHR(st.st_mode) && !::isatty(fd))
        throw EFOpenError(fileName);
    constexpr std::size_t kPiece = 256 * 1024;
    // A file read in one piece gains nothing from read-ahead advice.
    const bool small = S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(kPiece);
    const bool mapped = mapping != nullptr;
    if (!small && !mapped)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const std::uint64_t limit =
        S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) ? UINT64_MAX : streamLimit;
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 64 * 1024;
    TextFile text{mapped ? std::move(mapping) : NewUninitialisedBytes(capacity), 0, {}};
    if (split)
        text.starts.Reserve(EstimatedLines(capacity));
    if (mapped && split && SplitLinesInParts({text.bytes.get(), capacity}, text.starts)) {
        text.size = capacity;
        return text;
    }
    LineSplitter splitter(text.bytes.get(), text.bytes.get() + capacity, text.starts, mapped);
    std::size_t used = 0;
    // The fresh pages of a large buffer are made while the reads fill it.
    std::optional<PagesAhead> ahead;
    if (!mapped && capacity >= kPagesAheadMinimum)
        ahead.emplace(text.bytes.get(), capacity);
    // The size of a read of `n` bytes, which may not take the text past its limit.
    auto count = [&](ssize_t n) {
        if (n < 0 || static_cast<std::uint64_t>(used) + static_cast<std::uint64_t>(n) > limit)
            throw EFOpenError(fileName);
        return static_cast<std::size_t>(n);
    };
    for (;;) {
        if (used == capacity) {
            // A small file is taken as long as it was when opened; it is read in one call.
            if (mapped || (small && used == static_cast<std::size_t>(st.st_size)))
                break;
            // Most files end where their length said: a small read tells, before a larger
            // buffer is taken.
            char probe[16 * 1024];
            const std::size_t n = count(ReadSome(fd, probe, sizeof probe));
            if (n == 0)
                break;
            capacity *= 2;
            ahead.reset();
            auto grown = NewUninitialisedBytes(capacity);
            std::memcpy(grown.get(), text.bytes.get(), used);
            std::memcpy(grown.get() + used, probe, n);
            splitter.Move(grown.get(), grown.get() + capacity);
            text.bytes = std::move(grown);
            used += n;
            if (capacity >= kPagesAheadMinimum)
                ahead.emplace(text.bytes.get() + used, capacity - used);
        } else {
            const std::size_t n = mapped ? std::min(kPiece, capacity - used)
                                         : count(ReadSome(fd, text.bytes.get() + used,
                                                          std::min(kPiece, capacity - used)));
            if (n == 0)
                break;
            used += n;
        }
        if (split)
            splitter.Feed(text.bytes.get() + used);
    }
    text.size = used;
    if (split)
        splitter.Finish(text.bytes.get() + used);
    return text;
}

}  // namespace

TextFile ReadTextFile(int fd, const std::string& fileName, bool split, std::uint64_t streamLimit)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFOpenError(fileName);
    return ReadTextFile(fd, fileName, st, nullptr, split, streamLimit);
}

TextFile ReadTextFile(const std::string& fileName, Waiting waiting)
{
    // Other programs may read the file meanwhile.
    struct stat st {};
    const FileDescriptor file = OpenForReading(fileName, waiting, st);
    return ReadTextFile(file.Get(), fileName, st);
}

TextFile MapTextFile(const std::string& fileName)
{
    struct stat st {};
    const FileDescriptor file = OpenForReading(fileName, Waiting::Unbounded, st);
    if (!S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(kMapMinimum))
        return ReadTextFile(file.Get(), fileName, st);
    LargeBytes mapping = MapReadOnly(file.Get(), static_cast<std::size_t>(st.st_size));
    if (mapping == nullptr)
        return ReadTextFile(file.Get(), fileName, st);
    return ReadTextFile(file.Get(), fileName, st, std::move(mapping));
}

LineTable SplitLines(std::string_view text)
{
    LineTable lines;
    lines.Reserve(EstimatedLines(text.size()));
    if (!SplitLinesInParts(text, lines))
        LineSplitter(text.data(), text.data() + text.size(), lines, true)
            .Finish(text.data() + text.size());
    return lines;
}

}  // namespace mimedocs
