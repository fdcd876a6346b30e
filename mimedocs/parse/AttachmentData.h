// An attachment's bytes, made when they are asked for: the parse keeps the range of body
// lines and their transfer encoding, and the bytes are decoded from there on first use, or
// a piece at a time for a reader that only streams them (a file written, a digest).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "classlib/MemoryStream.h"
#include "decoders/Lines.h"
#include "parse/DecodeBody.h"

namespace mimedocs {

class AttachmentData {
public:
    // About the size of the pieces ReadPieces hands on; a line that decodes to more comes
    // whole.
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    using PieceReader = std::function<void(std::string_view piece)>;

    AttachmentData() = default;
    AttachmentData(const AttachmentData&) = delete;
    AttachmentData& operator=(const AttachmentData&) = delete;

    // From now on the bytes are `lines` decoded under `encoding` (for encUUEncode a block's
    // data lines), made when first read. The lines are views into the message, which must
    // stay as it is while this is read.
    void Defer(TransferEncoding encoding, Lines lines);
    // Whether the bytes are still to be decoded (none has asked for them whole yet).
    bool Deferred() const { return deferred_; }
    TransferEncoding Encoding() const { return encoding_; }
    Lines EncodedLines() const { return lines_; }

    // The decoded size, counted without keeping the bytes where they are not kept yet.
    std::size_t Size() const;
    // At least Size(), known without decoding; for uuencode, also without reading the lines
    // (63 bytes a line) until Size() has counted them.
    std::size_t SizeBound() const;
    // The bytes, decoded and kept on the first call.
    std::string_view Bytes() const;
    // Appends bytes made whole (a deferred content is decoded and kept first).
    void Write(std::string_view bytes);
    // Creates the file, or empties it if it exists, and writes the bytes (MemoryStream's
    // errors).
    void SaveToFile(const std::string& fileName) const;

    // The bytes in order, to `take`: kept bytes as one piece, deferred ones decoded a piece
    // of about kPiece at a time and not kept. No empty piece is handed on. The pieces are
    // decoded into `buffers` buffers in turn, so a piece stays as it is until `buffers - 1`
    // more have been handed on (for a reader that works on it on another thread meanwhile).
    // With more than one, `take` is last given an empty piece, also when the decoding fails,
    // and returns from it only once it is done with every piece: the buffers go after it.
    // `piece` is the size of the pieces instead of kPiece.
    void ReadPieces(const PieceReader& take, std::size_t buffers = 1,
                    std::size_t piece = kPiece) const;

private:
    mutable MemoryStream stream_;
    mutable bool deferred_ = false;
    mutable std::optional<std::size_t> size_;
    TransferEncoding encoding_ = encNone;
    Lines lines_;
};

}  // namespace mimedocs
