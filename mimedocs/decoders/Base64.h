// Base64 (RFC 2045 6.8) as free functions. The stream forms take their state explicitly, so
// one decoder serves a single text and a stream of body lines alike.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoders/Codec.h"

namespace mimedocs {

// Bits of a group of four characters not yet given out as bytes, and where the data stands
// after a pad (RFC 2045 6.8: the data ends at its pad).
struct Base64State {
    std::uint32_t bits = 0;
    int count = 0;        // characters of the current group seen, 0..3
    bool padded = false;  // a group ended in "=", and with it the data of its line
    bool ended = false;   // a line after the pad held other text: nothing more is data
};

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Marks in the decode table. Both lie outside 0..63 in bits the alphabet never uses, so one
// test of the OR of four entries tells whether a group of four is plain alphabet.
inline constexpr std::uint8_t kBase64Pad = 0x40;   // "="
inline constexpr std::uint8_t kBase64Skip = 0x80;  // anything else outside the alphabet

// Indexed by a character's 8-bit code: its 6-bit value, or one of the marks above.
constexpr std::array<std::uint8_t, 256> BuildBase64Table()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(kBase64Skip);
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i)
        table[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
    table[static_cast<unsigned char>('=')] = kBase64Pad;
    return table;
}

// Built at compile time, so it is complete before any decoding can run.
inline constexpr std::array<std::uint8_t, 256> Base64DecodeTable = BuildBase64Table();

// The most bytes `length` more characters can give after `state`. Summed over the steps of
// a stream it never exceeds 3/4 of the stream's length, so a buffer of that size holds a
// whole entity.
inline std::size_t Base64DecodedBound(std::size_t length, const Base64State& state)
{
    const auto carried = static_cast<std::size_t>(state.count);
    return (carried + length) * 3 / 4 - (carried > 0 ? carried - 1 : 0);
}

// The codec (decoders/Codec.h gives its forms): characters outside the alphabet are skipped,
// and a group of four may run over a line end. A group that ends in "=" ends the data of its
// line (RFC 2045 6.8); a later line goes on with the data only if it holds base64 characters
// and "=" alone (blanks at its end aside), as encoders that pad every line write; empty lines
// are passed over, and the first other line ends the data, with every line after it (a list
// footer). An "=" that begins a group is skipped. Each text given to a form is one line.
struct Base64Codec {
    using State = Base64State;

    static std::size_t Bound(std::string_view text, const State& state)
    {
        return Base64DecodedBound(text.size(), state);
    }
    // Lines decoded together are bound by their characters together.
    static std::size_t CharsBound(std::size_t chars, const State& state)
    {
        return Base64DecodedBound(chars, state);
    }
    static std::size_t LinesBound(Lines lines, const State& state)
    {
        return Base64DecodedBound(TotalSize(lines), state);
    }
    // A whole entity without a call per line.
    static char* LinesInto(Lines lines, char* dst, State& state);
    static char* Into(std::string_view text, char* dst, State& state)
    {
        return LinesInto(Lines(&text, 1), dst, state);
    }
};

// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
inline std::string DecodeBase64(std::string_view text) { return Decode<Base64Codec>(text); }

}  // namespace mimedocs
