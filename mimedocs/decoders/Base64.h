// Base64 (RFC 2045 6.8) as free functions. The step form takes its state explicitly, so one
// decoder serves a single text and a stream of body lines alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mimedocs {

// Bits of a group of four characters not yet given out as bytes.
struct Base64State {
    std::uint32_t bits = 0;
    int count = 0;  // characters of the current group seen, 0..3
};

// Appends the bytes of `text` to `out`, carrying partial groups over in `state`.
// Characters outside the alphabet are skipped; "=" ends the current group.
void DecodeBase64Step(std::string_view text, std::string& out, Base64State& state);

// One text on its own.
std::string DecodeBase64(std::string_view text);

}  // namespace mimedocs
