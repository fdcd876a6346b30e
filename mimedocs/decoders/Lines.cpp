/*
 * Takes the total length of the lines' text from TextSize.
 */
#include "decoders/Lines.h"

namespace mimedocs {

std::size_t TotalSize(Lines lines) { return lines.TextSize(); }

}  // namespace mimedocs
