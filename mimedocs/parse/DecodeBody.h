// The one dispatch from a transfer encoding to its codec, over a range of body lines and a
// sink that takes the decoded bytes a piece at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/MemoryStream.h"
#include "decoders/Base64.h"
#include "classlib/PagesAhead.h"
#include "decoders/Lines.h"

namespace mimedocs {

// Content-Transfer-Encoding of an entity.
enum TransferEncoding : std::uint8_t {
    encNone = 0,
    encBase64 = 1,
    encQuotedPrintable = 2,
    encUUEncode = 3,
};

// Where decoded bytes go, a piece at a time. Room(bound) gives at least `bound` writable
// bytes; Commit(end) keeps those before `end`. A sink takes pieces of at most PieceBound()
// bytes (a line that needs more comes as a piece of its own), or the whole range as one
// when that is kWholeRange: it cannot tell whether a piece is a whole body or one run of it.
class DecodeSink {
public:
    static constexpr std::size_t kWholeRange = static_cast<std::size_t>(-1);

    explicit DecodeSink(std::size_t pieceBound, bool expectsBound = false)
        : pieceBound_(pieceBound), expectsBound_(expectsBound)
    {}
    virtual ~DecodeSink() = default;

    std::size_t PieceBound() const { return pieceBound_; }
    // Whether the sink is told, before the pieces of a range of more than one, the most bytes
    // they all give together (Expect).
    bool ExpectsBound() const { return expectsBound_; }
    virtual void Expect(std::size_t /*bound*/) {}
    virtual char* Room(std::size_t bound) = 0;
    virtual void Commit(char* end) = 0;

private:
    std::size_t pieceBound_;
    bool expectsBound_;
};

// Into an attachment's bytes, straight into its buffer and in one piece.
class StreamSink final : public DecodeSink {
public:
    explicit StreamSink(MemoryStream& stream) : DecodeSink(kWholeRange), stream_(stream) {}
    char* Room(std::size_t bound) override { return start_ = stream_.Room(bound); }
    void Commit(char* end) override { stream_.Commit(static_cast<std::size_t>(end - start_)); }

private:
    MemoryStream& stream_;
    char* start_ = nullptr;
};

// Appended to a text, which is given room for the whole range at once so that it is not
// copied as it grows. The pieces are decoded into a buffer of the
// sink's own and appended from there: room in the text itself would be zeroed first.
class StringSink final : public DecodeSink {
public:
    static constexpr std::size_t kPiece = 16 << 10;

    explicit StringSink(std::string& text) : DecodeSink(kPiece, true), text_(text) {}
    void Expect(std::size_t bound) override;
    char* Room(std::size_t bound) override;
    void Commit(char* end) override;

private:
    std::string& text_;
    bool inText_ = false;  // the last room was in the text itself, for a long line
    // The room of a large text made ready while it is decoded into.
    std::unique_ptr<PagesAhead> ahead_;
    char piece_[kPiece];
};

// Counts the bytes decoded into it and keeps none: the first pass of a text decoded in parts.
class CountingSink final : public DecodeSink {
public:
    CountingSink() : DecodeSink(StringSink::kPiece), scratch_(StringSink::kPiece, '\0') {}
    char* Room(std::size_t bound) override;
    void Commit(char* end) override { count_ += static_cast<std::size_t>(end - scratch_.data()); }
    std::size_t Count() const { return count_; }

private:
    std::string scratch_;
    std::size_t count_ = 0;
};

// Into [begin, end) of a block made for a counted part, and never past it: a piece is decoded
// in place where the room left holds its bound, the last ones through a buffer of the sink's
// own.
class BlockSink final : public DecodeSink {
public:
    BlockSink(char* begin, char* end) : DecodeSink(StringSink::kPiece), next_(begin), end_(end) {}
    char* Room(std::size_t bound) override;
    void Commit(char* end) override;
    // The first byte not written yet.
    char* Next() const { return next_; }

private:
    char* next_;
    char* end_;
    bool inPlace_ = false;
    std::string scratch_;
};

// What one body carries from one run of its lines to the next: a base64 group may be split
// around a uuencoded block cut out of the text.
struct BodyDecodeState {
    Base64State base64;
};

// The most bytes `lines` decode to under `encoding` from a fresh state; exact for uuencode
// and the identity.
std::size_t DecodedBodyBound(TransferEncoding encoding, Lines lines);

// `lines` under `encoding` into `sink`, in pieces as the sink takes them. Under encUUEncode the
// lines are a block's data lines, without its "begin" and "end" lines.
void DecodeBody(TransferEncoding encoding, Lines lines, DecodeSink& sink, BodyDecodeState& state);

// A whole body from a fresh state.
inline void DecodeBody(TransferEncoding encoding, Lines lines, DecodeSink& sink)
{
    BodyDecodeState state;
    DecodeBody(encoding, lines, sink, state);
}

}  // namespace mimedocs
