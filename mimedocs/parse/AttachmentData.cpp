#include "parse/AttachmentData.h"

#include <algorithm>

#include "classlib/Files.h"
#include "classlib/HugePages.h"

namespace mimedocs {

namespace {

// Decoded pieces handed on from one buffer of the sink's own, made no larger than the
// first room asked for needs: a small attachment does not cost a piece of a mebibyte.
class PieceSink final : public DecodeSink {
public:
    explicit PieceSink(const AttachmentData::PieceReader& take)
        : DecodeSink(AttachmentData::kPiece), take_(take)
    {}

    char* Room(std::size_t bound) override
    {
        if (bound > capacity_) {
            buffer_ = NewUninitialisedBytes(bound);
            capacity_ = bound;
        }
        return buffer_.get();
    }
    void Commit(char* end) override
    {
        const auto size = static_cast<std::size_t>(end - buffer_.get());
        if (size > 0)
            take_(std::string_view(buffer_.get(), size));
    }

private:
    const AttachmentData::PieceReader& take_;
    LargeBytes buffer_;
    std::size_t capacity_ = 0;
};

}  // namespace

void AttachmentData::Defer(TransferEncoding encoding, Lines lines)
{
    stream_.Clear();
    deferred_ = true;
    size_.reset();
    encoding_ = encoding;
    lines_ = lines;
}

std::size_t AttachmentData::SizeBound() const
{
    return deferred_ ? DecodedBodyBound(encoding_, lines_) : stream_.Size();
}

std::size_t AttachmentData::Size() const
{
    if (!deferred_)
        return stream_.Size();
    if (!size_) {
        // The bounds of uuencode and of the identity are exact; the others take a pass.
        if (encoding_ == encUUEncode || encoding_ == encNone) {
            size_ = SizeBound();
        } else {
            std::size_t total = 0;
            ReadPieces([&total](std::string_view piece) { total += piece.size(); });
            size_ = total;
        }
    }
    return *size_;
}

std::string_view AttachmentData::Bytes() const
{
    if (deferred_) {
        StreamSink sink(stream_);
        DecodeBody(encoding_, lines_, sink);
        deferred_ = false;
    }
    return stream_.Bytes();
}

void AttachmentData::Write(std::string_view bytes)
{
    Bytes();
    stream_.Write(bytes);
}

void AttachmentData::SaveToFile(const std::string& fileName) const { WriteFile(fileName, Bytes()); }

void AttachmentData::ReadPieces(const PieceReader& take) const
{
    if (!deferred_) {
        if (stream_.Size() > 0)
            take(stream_.Bytes());
        return;
    }
    PieceSink sink(take);
    DecodeBody(encoding_, lines_, sink);
}

}  // namespace mimedocs
