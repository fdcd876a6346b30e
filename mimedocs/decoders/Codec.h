// The forms every transfer codec offers, written once over what each codec defines itself.
// A codec is a struct with
//   State                                a stream's carried state (NoState when there is none);
//   Bound(text, state)                   the most bytes `text` can decode to after `state`;
//   Into(text, dst, state)               decodes `text` within that bound from `dst`, returning
//                                        the end of what it wrote;
// and optionally LinesBound(lines, state) and LinesInto(lines, dst, state), where a codec
// reads a whole entity faster than a line at a time, with CharsBound(count, state), the bound
// of lines decoded together when it depends on their characters together only; and, where a
// line's bound takes a read of the line, IntoWithin(lines, dst, room, state), the lines that
// fit `room` decoded as they are measured, with CountBound(count), the bound of any `count`
// lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "decoders/Lines.h"

namespace mimedocs {

// The state of a codec whose lines decode each on their own.
struct NoState {};

// State and Bound of a codec whose lines decode each on their own to at most the line's bytes
// and a CR LF; such a codec derives from it and defines only Into.
struct LineAndCrLfCodec {
    using State = NoState;

    static std::size_t Bound(std::string_view line, const State&) { return line.size() + 2; }
    static std::size_t LinesBound(Lines lines, const State&)
    {
        return lines.TextSize() + 2 * lines.size();
    }
};

// Every line of an entity, decoded as one stream after `state`: room enough for
// DecodeLinesInto.
template <class Codec>
std::size_t DecodedBound(Lines lines, const typename Codec::State& state)
{
    if constexpr (requires { Codec::LinesBound(lines, state); }) {
        return Codec::LinesBound(lines, state);
    } else {
        static_assert(std::is_empty_v<typename Codec::State>,
                      "a codec with a state gives its own LinesBound");
        std::size_t total = 0;
        lines.ForEach([&](std::string_view line) { total += Codec::Bound(line, state); });
        return total;
    }
}

// How many of `lines` from the first decode together within `room` bytes after `state`, and
// the bound of those.
template <class Codec>
std::pair<std::size_t, std::size_t> LinesWithin(Lines lines, std::size_t room,
                                                const typename Codec::State& state)
{
    std::size_t count = 0, bound = 0;
    if constexpr (requires { Codec::LinesBound(lines, state); }) {
        // Where the lines' sizes are known without a walk, the most that fit are found by
        // halving.
        if (lines.SizesAtOnce()) {
            std::size_t low = 0, high = lines.size();  // the first `low` lines fit
            while (low < high) {
                const std::size_t middle = low + (high - low + 1) / 2;
                if (Codec::LinesBound(lines.first(middle), state) <= room)
                    low = middle;
                else
                    high = middle - 1;
            }
            return {low, low == 0 ? 0 : Codec::LinesBound(lines.first(low), state)};
        }
    }
    if constexpr (requires { Codec::CharsBound(std::size_t{}, state); }) {
        std::size_t chars = 0;
        for (; count < lines.size(); ++count) {
            const std::size_t more = Codec::CharsBound(chars + lines[count].size(), state);
            if (more > room)
                break;
            chars += lines[count].size();
            bound = more;
        }
    } else {
        static_assert(std::is_empty_v<typename Codec::State>,
                      "a codec with a state gives its own CharsBound");
        for (; count < lines.size(); ++count) {
            const std::size_t line = Codec::Bound(lines[count], state);
            if (line > room - bound)
                break;
            bound += line;
        }
    }
    return {count, bound};
}

template <class Codec>
std::size_t DecodedBound(Lines lines)
{
    return DecodedBound<Codec>(lines, typename Codec::State{});
}

// Each of `lines` in turn through Into, as one stream, within DecodedBound<Codec>(lines).
template <class Codec>
char* DecodeLinesInto(Lines lines, char* dst, typename Codec::State& state)
{
    if constexpr (requires { Codec::LinesInto(lines, dst, state); }) {
        return Codec::LinesInto(lines, dst, state);
    } else {
        lines.ForEach([&](std::string_view line) { dst = Codec::Into(line, dst, state); });
        return dst;
    }
}

template <class Codec>
char* DecodeLinesInto(Lines lines, char* dst)
{
    typename Codec::State state{};
    return DecodeLinesInto<Codec>(lines, dst, state);
}

// Appends the bytes of `text` to `out`, carrying the stream on in `state`. A caller that
// reserved the whole stream's bound up front never sees `out` move.
template <class Codec>
void DecodeAppend(std::string_view text, std::string& out, typename Codec::State& state)
{
    const std::size_t start = out.size();
    out.resize(start + Codec::Bound(text, state));
    char* const stop = Codec::Into(text, out.data() + start, state);
    out.resize(static_cast<std::size_t>(stop - out.data()));
}

template <class Codec>
void DecodeAppend(std::string_view text, std::string& out)
{
    typename Codec::State state{};
    DecodeAppend<Codec>(text, out, state);
}

// One text on its own.
template <class Codec>
std::string Decode(std::string_view text)
{
    std::string out;
    DecodeAppend<Codec>(text, out);
    return out;
}

}  // namespace mimedocs
