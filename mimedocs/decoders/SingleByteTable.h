// Single-byte charsets as a table from the 256 byte values to their UTF-8 text, and the
// decoding of a text through such a table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mimedocs {

struct SingleByteTable {
    // The UTF-8 text of each byte (at most two code points), and its length.
    std::array<std::array<char, 8>, 256> utf8{};
    std::array<std::uint8_t, 256> length{};
    // Bytes 00-7F stand for themselves, so ASCII is copied without a look-up.
    bool asciiIdentity = false;
};

// Appends `bytes` read through `table` as UTF-8.
void DecodeTableAppend(std::string_view bytes, const SingleByteTable& table, std::string& out);

}  // namespace mimedocs
