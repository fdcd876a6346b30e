// How the 8-bit texts of a message (header values, body entries, attachment names) appear in
// the window's controls.
#pragma once

#include <span>
#include <string_view>

#include <QString>

namespace viewer {

// `bytes` as UTF-8 when they are valid UTF-8, otherwise as Windows-1252 (with the WHATWG
// mapping, where the five unassigned bytes stand for the C1 controls of the same value).
QString DisplayText(std::string_view bytes);

// The entries one per line, each decoded on its own; a CR LF, CR or LF inside an entry
// starts a new line too.
QString DisplayLines(std::span<const std::string_view> entries);

}  // namespace viewer
