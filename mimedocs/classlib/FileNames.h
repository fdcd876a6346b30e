// Rules for plain file names (one path component) as Linux file systems take them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mimedocs {

// The longest file name, in bytes, that Linux file systems (ext4, XFS, Btrfs, tmpfs) accept.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// `name` cut to at most `limit` bytes, keeping its extension and never splitting a UTF-8
// sequence; `name` itself when it fits.
std::string CutFileName(std::string_view name, std::size_t limit = kMaxFileNameBytes);

// `name` with "-" and `number` put before its extension ("report.pdf", 2 gives
// "report-2.pdf"), the stem cut so that the result stays within kMaxFileNameBytes.
std::string NumberedFileName(std::string_view name, int number);

}  // namespace mimedocs
