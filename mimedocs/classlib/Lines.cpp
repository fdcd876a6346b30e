#include "classlib/Lines.h"

#include <algorithm>
#include <cstring>

namespace mimedocs {

namespace {

// The line of `starts` [0, count) that starts at `offset`, one of theirs: galloping from the
// first, since the line found is most often near where the search began.
template <class Start>
std::size_t LineAt(const Start* starts, std::size_t count, std::size_t offset)
{
    std::size_t low = 0, step = 1;
    while (low + step < count && starts[low + step] <= offset) {
        low += step;
        step *= 2;
    }
    const Start* const end = starts + std::min(count, low + step);
    return static_cast<std::size_t>(std::upper_bound(starts + low, end, offset) - starts) - 1;
}

template <class Start>
std::size_t FindStartingIn(const char* text, const Start* starts, std::size_t count, char c)
{
    // A line's first byte is in the text even when the line is empty (it is its line end)
    // or the last (which ends without a line end only when it is not empty).
    // The lines are first looked at one by one: a delimiter a few lines on (the parts of a
    // message of many small ones) is found without a search of the text.
    constexpr std::size_t kLooked = 8;
    const std::size_t looked = std::min(count, kLooked);
    for (std::size_t i = 0; i < looked; ++i)
        if (text[starts[i]] == c)
            return i;
    if (looked == count)
        return count;
    // No line holds a CR or an LF, so `c` after one of them begins a line.
    const char* p = text + starts[looked - 1];
    const char* const last = text + starts[count - 1];
    while (p < last) {
        p = static_cast<const char*>(std::memchr(p + 1, c, static_cast<std::size_t>(last - p)));
        if (p == nullptr)
            break;
        if (p[-1] == '\n' || p[-1] == '\r')
            return looked +
                   LineAt(starts + looked, count - looked, static_cast<std::size_t>(p - text));
    }
    return count;
}

}  // namespace

std::size_t Lines::FindStarting(std::size_t from, char c) const
{
    if (kind_ == Kind::Views || from >= size_)
        return FindIf(from, [c](std::string_view line) { return !line.empty() && line[0] == c; });
    return from + WithStarts([&](const auto* starts) {
               return FindStartingIn(text_, starts + from, size_ - from, c);
           });
}

void LineTable::Reserve(std::size_t count)
{
    // The sentinel after the last line is one entry more.
    if (wide_) {
        starts64_.reserve(count + 1);
    } else if (count + 1 > starts32_.size()) {
        // Reserved first, so that the vector takes no more than asked for.
        starts32_.reserve(count + 1);
        starts32_.resize(count + 1);
    }
}

void LineTable::GrowNarrow() { Reserve(std::max<std::size_t>(2 * used32_, 16)); }

void LineTable::AddWide(std::size_t start)
{
    if (!wide_) {
        // Past the narrow limit: every start so far moves to 64 bits, once.
        starts64_.reserve(std::max(starts32_.size(), used32_ + 1) + 1);
        starts64_.assign(starts32_.begin(),
                         starts32_.begin() + static_cast<std::ptrdiff_t>(used32_));
        starts32_ = {};
        used32_ = 0;
        wide_ = true;
    }
    starts64_.push_back(start);
}

void LineTable::Finish(std::size_t end, bool open)
{
    // A last line without a line end is read as if it had the one every other line has,
    // which keeps the lines' ends uniform.
    if (open && endLengths_ == 0)
        endLengths_ = 1;
    Push(open ? end + UniformEndLength() : end);
    finished_ = true;
}

bool operator==(const LineTable& a, const LineTable& b)
{
    if (a.wide_ != b.wide_ || a.finished_ != b.finished_ || a.endLengths_ != b.endLengths_)
        return false;
    if (a.wide_)
        return a.starts64_ == b.starts64_;
    return std::equal(
        a.starts32_.begin(), a.starts32_.begin() + static_cast<std::ptrdiff_t>(a.used32_),
        b.starts32_.begin(), b.starts32_.begin() + static_cast<std::ptrdiff_t>(b.used32_));
}

}  // namespace mimedocs
