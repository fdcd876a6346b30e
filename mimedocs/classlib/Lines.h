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

class Lines {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;
        using pointer = void;

        iterator() = default;
        iterator(const Lines* lines, std::size_t i) : lines_(lines), i_(i) {}
        std::string_view operator*() const { return (*lines_)[i_]; }
        std::string_view operator[](difference_type n) const
        {
            return (*lines_)[i_ + static_cast<std::size_t>(n)];
        }
        iterator& operator++()
        {
            ++i_;
            return *this;
        }
        iterator operator++(int)
        {
            iterator was = *this;
            ++i_;
            return was;
        }
        iterator& operator--()
        {
            --i_;
            return *this;
        }
        iterator operator--(int)
        {
            iterator was = *this;
            --i_;
            return was;
        }
        iterator& operator+=(difference_type n)
        {
            i_ += static_cast<std::size_t>(n);
            return *this;
        }
        iterator& operator-=(difference_type n)
        {
            i_ -= static_cast<std::size_t>(n);
            return *this;
        }
        friend iterator operator+(iterator it, difference_type n) { return it += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        friend iterator operator-(iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b)
        {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.i_ <=> b.i_; }

    private:
        const Lines* lines_ = nullptr;
        std::size_t i_ = 0;
    };
    using const_iterator = iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    Lines() = default;
    Lines(const std::string_view* views, std::size_t count) : views_(views), size_(count) {}
    // Any contiguous run of views: a vector, an array, a span.
    template <class R>
        requires std::ranges::contiguous_range<const R&> &&
                 std::same_as<std::ranges::range_value_t<const R&>, std::string_view>
    Lines(const R& views) : Lines(std::ranges::data(views), std::ranges::size(views))
    {}
    // `count` lines of `text` starting at starts[0 .. count-1]; starts[count] is where the
    // line after the last would start (the text's end for the last line of a text).
    Lines(const char* text, const std::uint32_t* starts, std::size_t count)
        : text_(text), starts32_(starts), size_(count)
    {}
    Lines(const char* text, const std::uint64_t* starts, std::size_t count)
        : text_(text), starts64_(starts), size_(count)
    {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    std::string_view operator[](std::size_t i) const
    {
        if (starts32_ != nullptr)
            return Cut(starts32_[i], starts32_[i + 1]);
        if (views_ != nullptr)
            return views_[i];
        return Cut(starts64_[i], starts64_[i + 1]);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size_ - 1]; }

    Lines subspan(std::size_t offset, std::size_t count = std::dynamic_extent) const
    {
        Lines part = *this;
        part.size_ = count == std::dynamic_extent ? size_ - offset : count;
        if (views_ != nullptr)
            part.views_ += offset;
        else if (starts32_ != nullptr)
            part.starts32_ += offset;
        else if (starts64_ != nullptr)
            part.starts64_ += offset;
        return part;
    }
    Lines first(std::size_t count) const { return subspan(0, count); }
    Lines last(std::size_t count) const { return subspan(size_ - count, count); }

    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size_}; }

private:
    std::string_view Cut(std::size_t start, std::size_t next) const
    {
        const char* line = text_ + start;
        std::size_t n = next - start;
        // No line holds a CR or an LF: what ends the run is its line end.
        if (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
            --n;
            if (n > 0 && line[n] == '\n' && line[n - 1] == '\r')
                --n;
        }
        return {line, n};
    }

    const std::string_view* views_ = nullptr;
    const char* text_ = nullptr;
    const std::uint32_t* starts32_ = nullptr;
    const std::uint64_t* starts64_ = nullptr;
    std::size_t size_ = 0;
};

// The starts of a text's lines, in 32 bits until an offset needs more, and the end of the
// last line after them once the text is finished.
class LineTable {
public:
    std::size_t Count() const { return count_; }
    std::size_t Capacity() const { return wide_ ? starts64_.capacity() : starts32_.capacity(); }
    // Room for `count` lines in all.
    void Reserve(std::size_t count);
    void Add(std::size_t start)
    {
        if (!wide_ && start <= std::numeric_limits<std::uint32_t>::max())
            starts32_.push_back(static_cast<std::uint32_t>(start));
        else
            AddWide(start);
        ++count_;
    }
    // The end of the last line: the text's length.
    void Finish(std::size_t end);
    Lines Of(const char* text) const
    {
        if (wide_)
            return {text, starts64_.data(), count_};
        return {text, starts32_.data(), count_};
    }

private:
    void AddWide(std::size_t start);

    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> starts32_;
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> starts64_;
    std::size_t count_ = 0;
    bool wide_ = false;
};

}  // namespace mimedocs
