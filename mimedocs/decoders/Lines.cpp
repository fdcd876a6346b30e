#include "decoders/Lines.h"

namespace mimedocs {

std::size_t TotalSize(Lines lines)
{
    std::size_t total = 0;
    for (const auto line : lines)
        total += line.size();
    return total;
}

}  // namespace mimedocs
