// The name under which an attachment may be saved: a name taken from a message must never
// steer where a file goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimedocs {

// The longest file name, in bytes, that Linux file systems (ext4, XFS, Btrfs, tmpfs) accept.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// `fileName` reduced to its last path component ("/" and "\" both separate), without
// control characters, and never "." or ".."; empty when nothing usable is left. A name
// longer than kMaxFileNameBytes is cut to it, keeping its extension and never splitting a
// UTF-8 sequence.
std::string SafeFileName(std::string_view fileName);

// `safeName` with "-" and `number` put before its extension ("report.pdf", 2 gives
// "report-2.pdf"), the stem cut so that the result stays within kMaxFileNameBytes.
std::string NumberedFileName(std::string_view safeName, int number);

}  // namespace mimedocs
