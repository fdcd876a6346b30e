#include "parse/AttachmentData.h"

#include <algorithm>
#include <vector>

#include "classlib/Files.h"
#include "classlib/HugePages.h"
#include "decoders/UUEncode.h"

namespace mimedocs {

namespace {

// Decoded pieces handed on from buffers of the sink's own, taken in turn, each made no larger
// than the first room asked of it needs: a small attachment does not cost a mebibyte. The
// first buffer starts out in the sink itself, so that a message of many small attachments
// takes no allocation for each.
class PieceSink final : public DecodeSink {
public:
    PieceSink(const AttachmentData::PieceReader& take, std::size_t buffers, std::size_t piece)
        : DecodeSink(piece), take_(take), count_(std::max<std::size_t>(buffers, 1)),
          more_(count_ - 1)
    {}
    ~PieceSink() override
    {
        if (count_ > 1)
            take_(std::string_view());
    }
    PieceSink(const PieceSink&) = delete;
    PieceSink& operator=(const PieceSink&) = delete;

    char* Room(std::size_t bound) override
    {
        if (next_ == 0 && bound <= sizeof small_)
            return room_ = small_;
        Buffer& buffer = next_ == 0 ? first_ : more_[next_ - 1];
        if (bound > buffer.capacity) {
            buffer.bytes = NewUninitialisedBytes(bound);
            buffer.capacity = bound;
        }
        return room_ = buffer.bytes.get();
    }
    void Commit(char* end) override
    {
        const auto size = static_cast<std::size_t>(end - room_);
        if (size == 0)
            return;
        next_ = (next_ + 1) % count_;
        take_(std::string_view(room_, size));
    }

private:
    struct Buffer {
        LargeBytes bytes;
        std::size_t capacity = 0;
    };
    const AttachmentData::PieceReader& take_;
    const std::size_t count_;
    Buffer first_;
    std::vector<Buffer> more_;
    std::size_t next_ = 0;
    char* room_ = nullptr;
    char small_[1024];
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
    if (!deferred_ || size_)
        return Size();
    // Uuencode's exact bound takes a read of every line; the count of lines bounds it
    // without one.
    if (encoding_ == encUUEncode)
        return UUCodec::CountBound(lines_.size());
    return DecodedBodyBound(encoding_, lines_);
}

std::size_t AttachmentData::Size() const
{
    if (!deferred_)
        return stream_.Size();
    if (!size_) {
        // The bounds of uuencode and of the identity are exact; the others take a pass.
        if (encoding_ == encUUEncode || encoding_ == encNone) {
            size_ = DecodedBodyBound(encoding_, lines_);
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

void AttachmentData::ReadPieces(const PieceReader& take, std::size_t buffers,
                                std::size_t piece) const
{
    if (!deferred_) {
        if (stream_.Size() > 0)
            take(stream_.Bytes());
        return;
    }
    PieceSink sink(take, buffers, piece);
    DecodeBody(encoding_, lines_, sink);
}

}  // namespace mimedocs
