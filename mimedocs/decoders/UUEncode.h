// Uuencode, one encoded line at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "decoders/Lines.h"

namespace mimedocs {

// (code - 32) AND 63, so space and "`" both count 0.
inline unsigned UUValue(char ch) { return (static_cast<unsigned char>(ch) - 32u) & 63u; }

// The number of bytes the line announces: what DecodeUULineInto writes.
inline std::size_t UUDecodedSize(std::string_view line)
{
    return line.empty() ? 0 : UUValue(line[0]);
}

// The bytes every line of a block announces.
std::size_t UUDecodedSize(Lines lines);

// Appends the bytes the line's length character announces. Positions past the end of a
// short line count as 0; nothing outside the line is read.
void DecodeUULineAppend(std::string_view line, std::string& out);

// The same into a buffer of the caller's: writes UUDecodedSize(line) bytes from `dst` and
// returns their end.
char* DecodeUULineInto(std::string_view line, char* dst);

// Every line of a block in turn: UUDecodedSize(lines) bytes.
char* DecodeUULinesInto(Lines lines, char* dst);

std::string DecodeUULine(std::string_view line);

}  // namespace mimedocs
