#include "classlib/StringList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/Ascii.h"
#include "classlib/Errors.h"
#include "classlib/Files.h"
#include "classlib/HugePages.h"

namespace mimedocs {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Texts at least this long get a block of their own instead of sharing one.
constexpr std::size_t kOwnBlockThreshold = kBlockSize / 4;

// Cuts text into views of its lines at CR, LF or CR LF, as the text arrives: Feed() takes
// the bytes up to a point and Finish() the rest, whose last line needs no line end. A line
// end at the very end of the text adds no empty entry. One pass looks for both line-end
// characters, sixteen bytes at a time.
class LineSplitter {
public:
    LineSplitter(const char* text, StringList::LineViews& out) : line_(text), next_(text), out_(out)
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
        if (line_ < end)
            out_.emplace_back(line_, static_cast<std::size_t>(end - line_));
    }

    // The text moved to `to` from `from` (a buffer that had to grow): the views follow it.
    void Move(const char* from, const char* to)
    {
        for (auto& view : out_)
            view = std::string_view(to + (view.data() - from), view.size());
        line_ = to + (line_ - from);
        next_ = to + (next_ - from);
    }

private:
    // Line ends in [next_, limit); the byte after a CR is looked at if it lies before `end`.
    void Scan(const char* limit, const char* end)
    {
        const char* p = next_;
        auto endLine = [&](const char* at) {
            if (at < line_)  // the LF of a CR LF, already taken with its CR
                return;
            out_.emplace_back(line_, static_cast<std::size_t>(at - line_));
            if (*at == '\r' && at + 1 < end && at[1] == '\n')
                ++at;
            line_ = at + 1;
        };
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; limit - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            for (; mask != 0; mask &= mask - 1)
                endLine(p + __builtin_ctz(mask));
        }
#endif
        for (; p < limit; ++p)
            if (*p == '\r' || *p == '\n')
                endLine(p);
        next_ = limit;
    }

    const char* line_;  // start of the current line
    const char* next_;  // first byte not yet looked at
    StringList::LineViews& out_;
};

// Mail lines are rarely shorter than this on average; more lines just grow the vector.
std::size_t EstimatedLines(std::size_t size) { return size / 64 + 16; }

struct FileText {
    LargeBytes bytes;
    std::size_t size = 0;  // up to the first zero byte, if any
};

// Reads `fd` to its end and splits the text before its first zero byte into `lines`; `fileName`
// names it in errors. The buffer is sized from the file's length (a guess for a pipe) and read
// into uninitialised, a piece at a time, each piece split while it is still in the cache.
FileText ReadWholeFile(int fd, const std::string& fileName, StringList::LineViews& lines)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw EFOpenError(fileName);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr std::size_t kPiece = 256 * 1024;
    std::size_t capacity = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 64 * 1024;
    FileText text{NewUninitialisedBytes(capacity), 0};
    lines.reserve(EstimatedLines(capacity));
    LineSplitter splitter(text.bytes.get(), lines);
    std::size_t used = 0;
    // Splits a piece just read; false once a zero byte ends the text. Nothing after it is
    // read: it would be cut anyway, and a device such as /dev/zero never ends.
    auto take = [&](std::size_t n) {
        char* const piece = text.bytes.get() + used;
        used += n;
        const auto* zero = static_cast<const char*>(std::memchr(piece, '\0', n));
        if (zero == nullptr) {
            splitter.Feed(piece + n);
            return true;
        }
        text.size = static_cast<std::size_t>(zero - text.bytes.get());
        splitter.Finish(zero);
        return false;
    };
    for (;;) {
        if (used == capacity) {
            // Most files end where their length said: a small read tells, before a larger
            // buffer is taken.
            char probe[16 * 1024];
            const ssize_t n = ReadSome(fd, probe, sizeof probe);
            if (n < 0)
                throw EFOpenError(fileName);
            if (n == 0)
                break;
            capacity *= 2;
            auto grown = NewUninitialisedBytes(capacity);
            std::memcpy(grown.get(), text.bytes.get(), used);
            std::memcpy(grown.get() + used, probe, static_cast<std::size_t>(n));
            splitter.Move(text.bytes.get(), grown.get());
            text.bytes = std::move(grown);
            if (!take(static_cast<std::size_t>(n)))
                return text;
            continue;
        }
        const ssize_t n = ReadSome(fd, text.bytes.get() + used, std::min(kPiece, capacity - used));
        if (n < 0)
            throw EFOpenError(fileName);
        if (n == 0)
            break;
        if (!take(static_cast<std::size_t>(n)))
            return text;
    }
    text.size = used;
    splitter.Finish(text.bytes.get() + used);
    return text;
}

// Runs `change` inside an update bracket of `list`; the bracket closes, and so notifies once,
// also when the change fails.
template <class Change>
void InUpdateBracket(StringList& list, Change&& change)
{
    list.BeginUpdate();
    try {
        change();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

}  // namespace

void StringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(index);
}

std::string_view StringList::Get(int index) const
{
    CheckIndex(index);
    return texts_[static_cast<std::size_t>(index)];
}

TObject* StringList::Objects(int index) const
{
    CheckIndex(index);
    const auto i = static_cast<std::size_t>(index);
    return i < objects_.size() ? objects_[i] : nullptr;
}

std::string_view StringList::Store(std::string_view text)
{
    if (text.empty())
        return {};
    liveBytes_ += text.size();
    if (text.size() >= kOwnBlockThreshold) {
        blocks_.emplace_back(text);
        return blocks_.back();
    }
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size() ||
        blocks_.back().capacity() < kBlockSize) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlockSize);
    }
    std::string& block = blocks_.back();
    const std::size_t at = block.size();
    block.append(text);  // within the reserved capacity: the block does not move
    return std::string_view(block).substr(at, text.size());
}

std::string_view StringList::Adopt(std::string&& text)
{
    if (text.size() < kOwnBlockThreshold)
        return Store(text);
    liveBytes_ += text.size();
    blocks_.push_back(std::move(text));  // a heap buffer: moving it kept its address
    return blocks_.back();
}

// Text of a replaced or deleted entry stays in its block until the dead text outweighs the
// live text; then the live entries are packed anew, so repeated replacing stays linear.
void StringList::Forget(std::string_view text)
{
    liveBytes_ -= text.size();
    deadBytes_ += text.size();
    if (deadBytes_ <= liveBytes_ + kBlockSize)
        return;
    std::deque<std::string> old;
    old.swap(blocks_);
    const LargeBytes oldLoaded = std::move(loaded_);
    liveBytes_ = 0;
    deadBytes_ = 0;
    for (auto& t : texts_)
        t = Store(t);
}

void StringList::Changed()
{
    if (updateCount_ == 0 && onChange_)
        onChange_();
}

void StringList::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

void StringList::Put(int index, std::string_view text)
{
    CheckIndex(index);
    auto& slot = texts_[static_cast<std::size_t>(index)];
    const std::string_view old = slot;
    slot = Store(text);
    Forget(old);
    Changed();
}

int StringList::Add(std::string_view text) { return AddObject(text, nullptr); }

int StringList::AddObject(std::string_view text, TObject* object)
{
    texts_.push_back(Store(text));
    if (object != nullptr) {
        objects_.resize(texts_.size() - 1);
        objects_.push_back(object);
    }
    Changed();
    return Count() - 1;
}

int StringList::AddOwned(std::string&& text)
{
    texts_.push_back(Adopt(std::move(text)));
    Changed();
    return Count() - 1;
}

void StringList::Delete(int index)
{
    CheckIndex(index);
    const std::string_view old = texts_[static_cast<std::size_t>(index)];
    texts_.erase(texts_.begin() + index);
    if (static_cast<std::size_t>(index) < objects_.size())
        objects_.erase(objects_.begin() + index);
    Forget(old);
    Changed();
}

void StringList::Clear()
{
    if (texts_.empty())
        return;
    texts_.clear();
    objects_.clear();
    blocks_.clear();
    loaded_.reset();
    liveBytes_ = 0;
    deadBytes_ = 0;
    Changed();
}

void StringList::Assign(const StringList& other)
{
    if (&other == this) {
        BeginUpdate();
        EndUpdate();
        return;
    }
    InUpdateBracket(*this, [&] {
        Clear();
        std::size_t total = 0;
        for (auto t : other.texts_)
            total += t.size();
        // One block for all of the other list's text.
        std::string all;
        all.reserve(total);
        for (auto t : other.texts_)
            all.append(t);
        texts_.reserve(other.texts_.size());
        objects_ = other.objects_;
        if (total > 0) {
            blocks_.push_back(std::move(all));
            liveBytes_ = total;
        }
        const char* p = blocks_.empty() ? nullptr : blocks_.back().data();
        for (auto t : other.texts_) {
            texts_.emplace_back(t.empty() ? std::string_view{} : std::string_view(p, t.size()));
            p += t.size();
        }
    });
}

void StringList::LoadFromFile(const std::string& fileName)
{
    LoadFromFile(fileName, Waiting::Unbounded);
}

void StringList::LoadFromFile(const std::string& fileName, Waiting waiting)
{
    // Other programs may read the file meanwhile.
    const FileDescriptor file = OpenForReading(fileName, waiting);
    LoadFromDescriptor(file.Get(), fileName);
}

void StringList::LoadFromDescriptor(int fd, const std::string& name)
{
    LineViews lines;
    FileText text = ReadWholeFile(fd, name, lines);  // read before anything changes
    InUpdateBracket(*this, [&] {
        Clear();
        if (text.size > 0) {
            loaded_ = std::move(text.bytes);
            liveBytes_ = text.size;
            texts_ = std::move(lines);
        }
    });
}

void StringList::SetText(std::string text)
{
    const auto zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    LineViews lines;
    lines.reserve(EstimatedLines(text.size()));
    InUpdateBracket(*this, [&] {
        Clear();
        if (!text.empty()) {
            blocks_.push_back(std::move(text));
            LineSplitter splitter(blocks_.back().data(), lines);
            splitter.Finish(blocks_.back().data() + blocks_.back().size());
            liveBytes_ = blocks_.back().size();
            texts_ = std::move(lines);
        }
    });
}

int StringList::IndexOfName(std::string_view name) const
{
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const auto eq = texts_[i].find('=');
        if (eq != std::string_view::npos && SameTextAscii(texts_[i].substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string_view StringList::Value(std::string_view name) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const auto text = texts_[static_cast<std::size_t>(i)];
    return text.substr(text.find('=') + 1);
}

void StringList::SetValue(std::string_view name, std::string_view value)
{
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string entry;
    entry.reserve(name.size() + 1 + value.size());
    entry.append(name).append("=").append(value);
    if (i >= 0)
        Put(i, entry);
    else
        AddOwned(std::move(entry));
}

}  // namespace mimedocs
