// The body lines of one entity, as the parser hands them to the decoders: views into the
// message text, without their line ends.
#pragma once

#include <cstddef>

#include "classlib/Lines.h"

namespace mimedocs {

// The characters of all lines together, line ends not counted.
inline std::size_t TotalSize(const Lines& lines) { return lines.TextSize(); }

}  // namespace mimedocs
