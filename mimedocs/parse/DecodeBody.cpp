#include "parse/DecodeBody.h"

#include <algorithm>
#include <cstring>

#include "decoders/Identity.h"
#include "decoders/QuotedPrintable.h"
#include "decoders/UUEncode.h"

namespace mimedocs {

void StringSink::Expect(std::size_t bound)
{
    // On 4 KiB pages: where a virtual machine's host has taken its free memory back, huge
    // pages cost four times as much a mebibyte to touch first, more than they save warm.
    if (text_.capacity() - text_.size() < bound) {
        ahead_.reset();  // the room it makes is about to move
        text_.reserve(text_.size() + bound);
    }
    if (bound >= kPagesAheadMinimum && ahead_ == nullptr)
        ahead_ = std::make_unique<PagesAhead>(text_.data() + text_.size(), bound);
}

char* StringSink::Room(std::size_t bound)
{
    inText_ = bound > kPiece;
    if (!inText_)
        return piece_;
    const std::size_t start = text_.size();
    text_.resize(start + bound);
    return text_.data() + start;
}

void StringSink::Commit(char* end)
{
    if (inText_)
        text_.resize(static_cast<std::size_t>(end - text_.data()));
    else
        text_.append(piece_, static_cast<std::size_t>(end - piece_));
}

char* CountingSink::Room(std::size_t bound)
{
    if (scratch_.size() < bound)
        scratch_.resize(bound);
    return scratch_.data();
}

char* BlockSink::Room(std::size_t bound)
{
    inPlace_ = static_cast<std::size_t>(end_ - next_) >= bound;
    if (inPlace_)
        return next_;
    if (scratch_.size() < bound)
        scratch_.resize(bound);
    return scratch_.data();
}

void BlockSink::Commit(char* end)
{
    if (inPlace_) {
        next_ = end;
        return;
    }
    const auto size = std::min(static_cast<std::size_t>(end - scratch_.data()),
                               static_cast<std::size_t>(end_ - next_));
    std::memcpy(next_, scratch_.data(), size);
    next_ += size;
}

namespace {

template <class Codec>
void DecodeWith(Lines lines, DecodeSink& sink, typename Codec::State& state)
{
    const std::size_t pieceBound = sink.PieceBound();
    // A codec that measures a line by reading it (uuencode) measures each line again as it
    // decodes it, never past the room measured: a mapped message cut meanwhile reads as
    // zeros, whose lines may announce more than they did. Where the sink takes pieces and no
    // bound ahead, the room is sized on the count of lines alone, and the lines read once;
    // it holds a line at least, so every piece holds one.
    constexpr bool measuresAsItDecodes = requires
    {
        Codec::IntoWithin(lines, nullptr, pieceBound, state);
    };
    bool byCount = false;
    if constexpr (measuresAsItDecodes)
        byCount = pieceBound != DecodeSink::kWholeRange && !sink.ExpectsBound() &&
                  pieceBound >= Codec::CountBound(1);
    for (std::size_t i = 0; i < lines.size();) {
        const Lines rest = lines.subspan(i);
        if constexpr (measuresAsItDecodes) {
            if (byCount) {
                const std::size_t room = std::min(pieceBound, Codec::CountBound(rest.size()));
                const auto [count, end] = Codec::IntoWithin(rest, sink.Room(room), room, state);
                sink.Commit(end);
                i += count;
                continue;
            }
        }
        // As many whole lines as fit a piece, decoded together as one run.
        const auto [count, runBound] = LinesWithin<Codec>(rest, pieceBound, state);
        // Where the lines take more than one piece, the bound of them all (a walk over them
        // for uuencode) for a sink that makes room for it.
        if (i == 0 && count < lines.size() && sink.ExpectsBound())
            sink.Expect(DecodedBound<Codec>(lines, state));
        if (count > 0) {
            char* const start = sink.Room(runBound);
            if constexpr (measuresAsItDecodes) {
                const auto [done, end] =
                    Codec::IntoWithin(rest.first(count), start, runBound, state);
                sink.Commit(end);
                i += done;
            } else {
                sink.Commit(DecodeLinesInto<Codec>(rest.first(count), start, state));
                i += count;
            }
        } else {
            // A line that needs more than a piece comes as a piece of its own.
            char* const room = sink.Room(Codec::Bound(lines[i], state));
            sink.Commit(Codec::Into(lines[i++], room, state));
        }
    }
}

template <class Codec>
void DecodeWith(Lines lines, DecodeSink& sink)
{
    typename Codec::State state{};
    DecodeWith<Codec>(lines, sink, state);
}

}  // namespace

std::size_t DecodedBodyBound(TransferEncoding encoding, Lines lines)
{
    switch (encoding) {
    case encBase64:
        return DecodedBound<Base64Codec>(lines);
    case encQuotedPrintable:
        return DecodedBound<QuotedPrintableCodec>(lines);
    case encUUEncode:
        return UUDecodedSize(lines);
    case encNone:
        break;
    }
    return DecodedBound<IdentityCodec>(lines);
}

void DecodeBody(TransferEncoding encoding, Lines lines, DecodeSink& sink, BodyDecodeState& state)
{
    switch (encoding) {
    case encBase64:
        DecodeWith<Base64Codec>(lines, sink, state.base64);
        break;
    case encQuotedPrintable:
        DecodeWith<QuotedPrintableCodec>(lines, sink);
        break;
    case encUUEncode:
        DecodeWith<UUCodec>(lines, sink);
        break;
    case encNone:
        DecodeWith<IdentityCodec>(lines, sink);
        break;
    }
}

}  // namespace mimedocs
