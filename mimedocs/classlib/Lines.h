// A run of text lines, read as views without their line ends. Lines split from a block of
// text are kept as the offsets of their starts in it (LineTable: 4 bytes a line, 8 past
// 4 GiB), and a line's view is made when it is read: it runs to the next line's start, less
// the CR, LF or CR LF that ended it. Lines made otherwise are a span of views.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ranges>
#include <span>
#include <string_view>
#include <vector>

#include "classlib/HugePages.h"

namespace mimedocs {

class LineIterator;

// What an iterator over lines says of itself: it gives views, by value.
template <class Category>
struct LineViewIterator {
    using iterator_category = Category;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using pointer = void;
};

class Lines {
public:
    using iterator = LineIterator;
    using const_iterator = iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    Lines() = default;
    Lines(const std::string_view* views, std::size_t count)
        : starts_(views), size_(count), kind_(Kind::Views)
    {
        static_assert(sizeof(std::string_view) == 16);
    }
    // Any contiguous run of views: a vector, an array, a span.
    template <class R>
    requires std::ranges::contiguous_range<const R&> &&
        std::same_as<std::ranges::range_value_t<const R&>, std::string_view>
        Lines(const R& views) : Lines(std::ranges::data(views), std::ranges::size(views))
    {}
    // `count` lines of `text` starting at starts[0 .. count-1]; starts[count] is where the
    // line after the last would start. With `endLength` 1 or 2, every line ends in that many
    // bytes of line end (a last line without one as if it had one); with 0, each line's end
    // is read from the text.
    Lines(const char* text, const std::uint32_t* starts, std::size_t count, unsigned endLength)
        : text_(text), starts_(starts), size_(count),
          kind_(endLength != 0 ? Kind::Uniform32 : Kind::Starts32),
          endLength_(static_cast<std::uint8_t>(endLength))
    {}
    Lines(const char* text, const std::uint64_t* starts, std::size_t count, unsigned endLength)
        : text_(text), starts_(starts), size_(count), kind_(Kind::Starts64),
          endLength_(static_cast<std::uint8_t>(endLength))
    {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    std::string_view operator[](std::size_t i) const
    {
        if (kind_ == Kind::Uniform32) [[likely]] {
            const auto* const starts = static_cast<const std::uint32_t*>(starts_);
            const std::uint32_t start = starts[i];
            return {text_ + start, starts[i + 1] - start - endLength_};
        }
        if (kind_ == Kind::Views)
            return static_cast<const std::string_view*>(starts_)[i];
        if (kind_ == Kind::Starts32) {
            const auto* const starts = static_cast<const std::uint32_t*>(starts_);
            return Cut(starts[i], starts[i + 1]);
        }
        const auto* const starts = static_cast<const std::uint64_t*>(starts_);
        return Cut(starts[i], starts[i + 1]);
    }
    // Whether TextSize takes no walk over the lines, in this run and in every part of it.
    bool SizesAtOnce() const
    {
        return kind_ == Kind::Uniform32 || (kind_ == Kind::Starts64 && endLength_ != 0);
    }
    // The characters of all lines together, line ends not counted.
    std::size_t TextSize() const
    {
        if (size_ == 0)
            return 0;
        if (SizesAtOnce())
            return WithStarts([this](const auto* starts) -> std::size_t {
                return starts[size_] - starts[0] - size_ * endLength_;
            });
        std::size_t total = 0;
        for (std::size_t i = 0; i < size_; ++i)
            total += (*this)[i].size();
        return total;
    }
    // Calls `f` with each line in turn, the way the lines are read chosen once for the run.
    template <class F>
    void ForEach(F&& f) const
    {
        FindIf(0, [&f](std::string_view line) {
            f(line);
            return false;
        });
    }
    // The first line from `from` on for which `found` holds, or size().
    template <class P>
    std::size_t FindIf(std::size_t from, P&& found) const
    {
        if (kind_ == Kind::Uniform32) {
            // Locals, so that what `found` writes cannot be taken to change them.
            const char* const text = text_;
            const auto* const starts = static_cast<const std::uint32_t*>(starts_);
            const unsigned endLength = endLength_;
            for (std::size_t i = from, n = size_; i < n; ++i)
                if (found(
                        std::string_view(text + starts[i], starts[i + 1] - starts[i] - endLength)))
                    return i;
        } else {
            for (std::size_t i = from; i < size_; ++i)
                if (found((*this)[i]))
                    return i;
        }
        return size_;
    }
    // The text of every line but the last, each followed by its line end, as one run, when
    // every line ends in CR LF and the lines are starts in one text; else empty. (The last
    // line's line end may not be in the text, which may end without one.)
    std::string_view CrLfRunBeforeLast() const
    {
        if (size_ < 2 || endLength_ != 2 || kind_ == Kind::Views)
            return {};
        return WithStarts([this](const auto* starts) {
            return std::string_view(text_ + starts[0], starts[size_ - 1] - starts[0]);
        });
    }
    // The first line from `from` on whose first character is `c` (not a CR or an LF), or
    // size(). Lines split from a text are found by a search of the text itself for `c` after a
    // line end, which skips the lines without reading each one's start.
    std::size_t FindStarting(std::size_t from, char c) const;
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size_ - 1]; }

    Lines subspan(std::size_t offset, std::size_t count = std::dynamic_extent) const
    {
        Lines part = *this;
        part.size_ = count == std::dynamic_extent ? size_ - offset : count;
        part.starts_ = static_cast<const char*>(starts_) +
                       (offset << kEntryShift[static_cast<std::size_t>(kind_)]);
        return part;
    }
    Lines first(std::size_t count) const { return subspan(0, count); }
    Lines last(std::size_t count) const { return subspan(size_ - count, count); }

    iterator begin() const;
    iterator end() const;

private:
    // How the entries at starts_ are read. 32-bit starts of lines that all end in
    // endLength_ bytes are the common case; else a line's end is read from the text.
    enum class Kind : std::uint8_t { Uniform32, Starts32, Starts64, Views };
    // log2 of an entry's size by kind, which subspan steps by.
    static constexpr std::uint8_t kEntryShift[] = {2, 2, 3, 4};

    // `f` with the starts as their width has them; not for views.
    template <class F>
    auto WithStarts(F&& f) const -> decltype(f(static_cast<const std::uint32_t*>(nullptr)))
    {
        if (kind_ == Kind::Starts64)
            return f(static_cast<const std::uint64_t*>(starts_));
        return f(static_cast<const std::uint32_t*>(starts_));
    }

    std::string_view Cut(std::size_t start, std::size_t next) const
    {
        const char* line = text_ + start;
        std::size_t n = next - start;
        if (endLength_ != 0)
            return {line, n - endLength_};
        // No line holds a CR or an LF: what ends the run is its line end.
        if (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
            --n;
            if (n > 0 && line[n] == '\n' && line[n - 1] == '\r')
                --n;
        }
        return {line, n};
    }

    const char* text_ = nullptr;
    // The first entry: a view, or a start of a line in text_.
    const void* starts_ = nullptr;
    std::size_t size_ = 0;
    Kind kind_ = Kind::Views;
    std::uint8_t endLength_ = 0;
};

// An iterator over Lines. It holds what it reads from, so that a loop over the lines keeps
// that in registers.
class LineIterator : public LineViewIterator<std::random_access_iterator_tag> {
public:
    LineIterator() = default;
    LineIterator(const Lines& lines, std::size_t i) : lines_(lines), i_(i) {}
    std::string_view operator*() const { return lines_[i_]; }
    std::string_view operator[](difference_type n) const
    {
        return lines_[i_ + static_cast<std::size_t>(n)];
    }
    LineIterator& operator++()
    {
        ++i_;
        return *this;
    }
    LineIterator operator++(int)
    {
        LineIterator was = *this;
        ++i_;
        return was;
    }
    LineIterator& operator--()
    {
        --i_;
        return *this;
    }
    LineIterator operator--(int)
    {
        LineIterator was = *this;
        --i_;
        return was;
    }
    LineIterator& operator+=(difference_type n)
    {
        i_ += static_cast<std::size_t>(n);
        return *this;
    }
    LineIterator& operator-=(difference_type n)
    {
        i_ -= static_cast<std::size_t>(n);
        return *this;
    }
    friend LineIterator operator+(LineIterator it, difference_type n) { return it += n; }
    friend LineIterator operator+(difference_type n, LineIterator it) { return it += n; }
    friend LineIterator operator-(LineIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const LineIterator& a, const LineIterator& b)
    {
        return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const LineIterator& a, const LineIterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const LineIterator& a, const LineIterator& b) { return a.i_ <=> b.i_; }

private:
    Lines lines_;
    std::size_t i_ = 0;
};

inline Lines::iterator Lines::begin() const { return {*this, 0}; }
inline Lines::iterator Lines::end() const { return {*this, size_}; }

// std::allocator's role for a vector sized ahead of what is written into it: its entries are
// left uninitialised, so that room made for lines to come is not touched before they come.
template <class T>
struct UninitialisedAllocator : HugePageAllocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {}
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class A>
    void construct(U* p, A&& value)
    {
        ::new (static_cast<void*>(p)) U(static_cast<A&&>(value));
    }
};

// The starts of a text's lines, in 32 bits until an offset needs more, and after them where
// the line after the last would start, once the text is finished.
class LineTable {
public:
    LineTable() = default;
    // Starts past `narrowLimit` take 64 bits (lower than 4 GiB only in tests).
    explicit LineTable(std::size_t narrowLimit) : narrowLimit_(narrowLimit) {}

    std::size_t Count() const { return Size() - (finished_ ? 1 : 0); }
    bool Full() const
    {
        return wide_ ? starts64_.size() == starts64_.capacity() : used32_ == starts32_.size();
    }
    // Room for `count` lines in all.
    void Reserve(std::size_t count);
    // A line starts at `start` and ends in `endLength` bytes of line end (0 for the last line
    // of a text without a line end at its end).
    void Add(std::size_t start, unsigned endLength)
    {
        endLengths_ |= endLength;
        Push(start);
    }

    // The room left for 32-bit starts, which a splitter fills in place and then hands back
    // with Commit: starts up to `limit` may be written into [next, end). No room once wide.
    struct NarrowRoom {
        std::uint32_t* next;
        std::uint32_t* end;
        std::size_t limit;
    };
    NarrowRoom Room()
    {
        if (wide_)
            return {nullptr, nullptr, 0};
        std::uint32_t* const data = starts32_.data();
        return {data + used32_, data + starts32_.size(), narrowLimit_};
    }
    // The starts written up to `next`, with the line-end lengths of their lines or-ed.
    void Commit(const std::uint32_t* next, unsigned endLengths)
    {
        if (!wide_)
            used32_ = static_cast<std::size_t>(next - starts32_.data());
        endLengths_ |= endLengths;
    }

    // The text ends at `end`; `open` when its last line has no line end.
    void Finish(std::size_t end, bool open);
    Lines Of(const char* text) const
    {
        if (wide_)
            return {text, starts64_.data(), Count(), UniformEndLength()};
        return {text, starts32_.data(), Count(), UniformEndLength()};
    }
    // The same starts, in the same width, and the same line ends.
    friend bool operator==(const LineTable& a, const LineTable& b);

private:
    std::size_t Size() const { return wide_ ? starts64_.size() : used32_; }
    // 1 or 2 when every line ends so, else 0.
    unsigned UniformEndLength() const
    {
        return endLengths_ == 1 || endLengths_ == 2 ? endLengths_ : 0;
    }
    void AddWide(std::size_t start);
    void GrowNarrow();
    void Push(std::size_t start)
    {
        if (!wide_ && start <= narrowLimit_) [[likely]] {
            if (used32_ == starts32_.size()) [[unlikely]]
                GrowNarrow();
            starts32_[used32_++] = static_cast<std::uint32_t>(start);
        } else {
            AddWide(start);
        }
    }

    // Sized to the room made; the first used32_ entries are starts.
    std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>> starts32_;
    std::size_t used32_ = 0;
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> starts64_;
    std::size_t narrowLimit_ = std::numeric_limits<std::uint32_t>::max();
    // The line-end lengths seen, or-ed: 1, 2, or 3 for both.
    unsigned endLengths_ = 0;
    bool wide_ = false;
    bool finished_ = false;
};

}  // namespace mimedocs
