// The name under which an attachment may be saved: a name taken from a message must never
// steer where a file goes.
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// `fileName` reduced to its last path component ("/" and "\" both separate), without
// control characters, and never "." or ".."; empty when nothing usable is left.
std::string SafeFileName(std::string_view fileName);

}  // namespace mimedocs
