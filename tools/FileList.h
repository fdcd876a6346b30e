// The names of mimedump --files-from: one a line, or NUL-separated as find -print0 writes them.
#pragma once

#include <string>
#include <vector>

namespace mimedump {

// The names in the file `list` ("-": standard input), separated by LF or, with `nulSeparated`,
// by NUL; empty names are left out. EFOpenError when the list cannot be read.
std::vector<std::string> ReadFileList(const std::string& list, bool nulSeparated);

}  // namespace mimedump
