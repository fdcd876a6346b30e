#include "classlib/Lines.h"

#include <algorithm>

namespace mimedocs {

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
