#include "classlib/Lines.h"

#include <algorithm>

namespace mimedocs {

void LineTable::Reserve(std::size_t count)
{
    // The sentinel after the last line is one entry more.
    if (wide_)
        starts64_.reserve(count + 1);
    else
        starts32_.reserve(count + 1);
}

void LineTable::AddWide(std::size_t start)
{
    if (!wide_) {
        // Past the narrow limit: every start so far moves to 64 bits, once.
        starts64_.reserve(std::max(starts32_.capacity(), starts32_.size() + 1) + 1);
        starts64_.assign(starts32_.begin(), starts32_.end());
        starts32_ = {};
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

}  // namespace mimedocs
