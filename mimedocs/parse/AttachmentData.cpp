#include "parse/AttachmentData.h"

#include <algorithm>
#include <vector>

#include "classlib/Files.h"
#include "classlib/HugePages.h"

namespace mimedocs {

namespace {

// Decoded pieces handed on from buffers of the sink's own, taken in turn, each made no larger
// than the first room asked of it needs: a small attachment does not cost a mebibyte.
class PieceSink final : public DecodeSink {
public:
    PieceSink(const AttachmentData::PieceReader& take, std::size_t buffers)
        : DecodeSink(AttachmentData::kPiece), take_(take),
          buffers_(std::max<std::size_t>(buffers, 1))
    {}
    ~PieceSink() override
    {
        if (buffers_.size() > 1)
            take_(std::string_view());
    }
    PieceSink(const PieceSink&) = delete;
    PieceSink& operator=(const PieceSink&) = delete;

    char* Room(std::size_t bound) override
    {
        Buffer& buffer = buffers_[next_];
        if (bound > buffer.capacity) {
            buffer.bytes = NewUninitialisedBytes(bound);
            buffer.capacity = bound;
        }
        return buffer.bytes.get();
    }
    void Commit(char* end) override
    {
        Buffer& buffer = buffers_[next_];
        const auto size = static_cast<std::size_t>(end - buffer.bytes.get());
        if (size == 0)
            return;
        next_ = (next_ + 1) % buffers_.size();
        take_(std::string_view(buffer.bytes.get(), size));
    }

private:
    struct Buffer {
        LargeBytes bytes;
        std::size_t capacity = 0;
    };
    const AttachmentData::PieceReader& take_;
    std::vector<Buffer> buffers_;
    std::size_t next_ = 0;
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

void AttachmentData::ReadPieces(const PieceReader& take, std::size_t buffers) const
{
    if (!deferred_) {
        if (stream_.Size() > 0)
            take(stream_.Bytes());
        return;
    }
    PieceSink sink(take, buffers);
    DecodeBody(encoding_, lines_, sink);
}

}  // namespace mimedocs
