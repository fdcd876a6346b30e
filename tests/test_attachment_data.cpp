// An attachment's bytes decoded on use, beside the decode the parse once made at once: every
// codec, and the shapes where pieces of about a mebibyte meet the lines and groups of a body.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "Encoders.h"
#include "classlib/MemoryStream.h"
#include "parse/AttachmentData.h"
#include "parse/DecodeBody.h"
#include "support.h"

using namespace mimedocs;
using testsupport::Base64Lines;
using testsupport::EncodeBase64;
using testsupport::QuotedPrintableLines;
using testsupport::RandomBytes;
using testsupport::RandomText;
using testsupport::SplitEvery;
using testsupport::UULines;

namespace {

constexpr std::size_t kPiece = AttachmentData::kPiece;

struct Shape {
    std::string name;
    TransferEncoding encoding;
    std::vector<std::string> lines;
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Shape> Shapes()
{
    const std::string bytes = RandomBytes(3 * kPiece + 1234, 7);
    const std::string text = RandomText(3 * kPiece, 8);
    std::vector<std::string> softBreaks;
    // 76-character lines that end in a soft break, so pieces end after one of them.
    for (std::size_t size = 0; size < 2 * kPiece + 500; size += 75)
        softBreaks.push_back(std::string(75, 'q') + "=");
    softBreaks.push_back("last");
    std::vector<std::string> identity;
    for (std::size_t size = 0; size < 2 * kPiece; size += 70)
        identity.push_back(std::string(identity.size() % 5 == 0 ? 0 : 68, 'x') + '\0');
    // Uuencoded lines with odd ones among them, some where pieces end.
    std::vector<std::string> oddUU = UULines(bytes);
    const std::vector<std::string> odd = {
        "", "`", "#0V", "_" + oddUU[0].substr(1), oddUU[0] + "junk", "M" + std::string(40, '\xf0')};
    for (std::size_t i = 7, k = 0; i < oddUU.size(); i += 997, ++k)
        oddUU[i] = odd[k % odd.size()];
    std::vector<std::string> paddedLines;
    for (int i = 0; i < 40000; ++i)
        paddedLines.push_back(EncodeBase64(RandomBytes(1 + i % 57, static_cast<unsigned>(i))));
    return {
        {"base64 in 76-character lines", encBase64, Base64Lines(bytes)},
        // 1,000-character lines: a mebibyte ends inside one, so a piece ends before it.
        {"base64, a piece boundary inside a line", encBase64,
         SplitEvery(EncodeBase64(bytes), 1000)},
        // 77 characters: each group of four runs over a line end somewhere, also at pieces.
        {"base64 quanta across lines", encBase64, SplitEvery(EncodeBase64(bytes), 77)},
        {"base64 padded on every line", encBase64, paddedLines},
        {"base64 with a footer after the data", encBase64,
         Joined(Base64Lines(bytes), {"", "-- ", "list footer"})},
        {"base64, one huge line", encBase64, {EncodeBase64(bytes)}},
        {"quoted-printable text", encQuotedPrintable, QuotedPrintableLines(text)},
        {"quoted-printable soft breaks at piece edges", encQuotedPrintable, softBreaks},
        {"quoted-printable, one huge line",
         encQuotedPrintable,
         {std::string(2 * kPiece, '=') + "=41"}},
        {"uuencode", encUUEncode, UULines(bytes)},
        {"uuencode with odd lines", encUUEncode, oddUU},
        {"7bit, 8bit and binary lines", encNone, identity},
        {"identity, one huge line", encNone, {std::string(3 * kPiece, 'y'), "after"}},
        {"base64, a small part", encBase64, Base64Lines("small")},
        {"empty base64 part", encBase64, {}},
        {"empty quoted-printable part", encQuotedPrintable, {}},
        {"empty uuencoded part", encUUEncode, {}},
        {"empty identity part", encNone, {}},
    };
}

std::string Eager(TransferEncoding encoding, Lines lines)
{
    MemoryStream stream;
    StreamSink sink(stream);
    DecodeBody(encoding, lines, sink);
    return std::string(stream.Bytes());
}

}  // namespace

// The size (counted before any byte is kept), the pieces and the kept bytes all agree with
// the decode of the whole range at once; pieces are never empty and stay within a piece
// unless one line decodes to more.
TEST(AttachmentData, DecodeOnUseEqualsTheEagerDecode)
{
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        const std::vector<std::string_view> views(shape.lines.begin(), shape.lines.end());
        const Lines lines(views);
        const std::string eager = Eager(shape.encoding, lines);
        std::size_t longestLine = 0;
        for (const std::string_view line : views)
            longestLine = std::max(longestLine, line.size());

        AttachmentData data;
        data.Defer(shape.encoding, lines);
        EXPECT_GE(data.SizeBound(), eager.size());
        EXPECT_EQ(data.Size(), eager.size());
        EXPECT_TRUE(data.Deferred()) << "the size kept the bytes";
        std::string pieces;
        data.ReadPieces([&](std::string_view piece) {
            EXPECT_FALSE(piece.empty());
            EXPECT_TRUE(piece.size() <= kPiece || piece.size() <= longestLine + 2)
                << piece.size() << " bytes in a piece";
            pieces += piece;
        });
        EXPECT_TRUE(pieces == eager);
        EXPECT_TRUE(data.Bytes() == eager);
        EXPECT_FALSE(data.Deferred());
        EXPECT_EQ(data.Size(), eager.size());
        std::string kept;
        data.ReadPieces([&](std::string_view piece) { kept += piece; });
        EXPECT_TRUE(kept == eager);
    }
}

// The decoders' output itself, for the shapes whose bytes are known from their encoding.
TEST(AttachmentData, PiecesGiveBackWhatWasEncoded)
{
    const std::string bytes = RandomBytes(2 * kPiece + 77, 3);
    const std::string text = RandomText(2 * kPiece, 4);
    struct Case {
        TransferEncoding encoding;
        std::vector<std::string> lines;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {encBase64, SplitEvery(EncodeBase64(bytes), 77), bytes},
        {encUUEncode, UULines(bytes), bytes},
        {encQuotedPrintable, QuotedPrintableLines(text), text + "\r\n"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string_view> views(c.lines.begin(), c.lines.end());
        AttachmentData data;
        data.Defer(c.encoding, Lines(views));
        std::string pieces;
        data.ReadPieces([&](std::string_view piece) { pieces += piece; });
        EXPECT_TRUE(pieces == c.expected) << c.encoding;
    }
}

// Bytes written whole (the files inside a TNEF stream) and bytes written after a deferred
// content, which is decoded first so that nothing comes out of order.
TEST(AttachmentData, WrittenBytesAndDeferredOnesKeepTheirOrder)
{
    AttachmentData written;
    written.Write("whole");
    EXPECT_FALSE(written.Deferred());
    EXPECT_EQ(written.Size(), 5u);
    EXPECT_EQ(written.SizeBound(), 5u);

    const std::vector<std::string_view> lines = {"aGVsbG8="};
    AttachmentData deferred;
    deferred.Defer(encBase64, lines);
    deferred.Write(", more");
    EXPECT_EQ(deferred.Bytes(), "hello, more");
}

// A message's attachments read the way mimedump's forms read them: Size for the text form,
// pieces for a digest and a file, Bytes for the viewer; a deferred record decodes from the
// document's own Source.
using AttachmentDocument = testsupport::MimeDocTest;

TEST_F(AttachmentDocument, AttachmentsDecodeFromTheirSource)
{
    const std::string payload = RandomBytes(kPiece + 999, 11);
    std::string message =
        "Content-Type: multipart/mixed; boundary=b\n\n--b\n"
        "Content-Type: application/octet-stream; name=a.bin\n"
        "Content-Transfer-Encoding: base64\n\n";
    for (const std::string& line : Base64Lines(payload))
        message += line + "\n";
    message += "--b\nContent-Type: text/plain\n\nbegin 644 b.bin\n";
    for (const std::string& line : UULines(payload.substr(0, 4000)))
        message += line + "\n";
    message += "`\nend\n--b--\n";
    Parse(message);
    ASSERT_EQ(doc.Attachments().Count(), 2);
    const std::vector<std::string> expected = {payload, payload.substr(0, 4000)};
    for (int i = 0; i < 2; ++i) {
        const AttachmentData& data = doc.GetAttachment(i).Data;
        EXPECT_TRUE(data.Deferred()) << i;
        EXPECT_EQ(data.Size(), expected[i].size()) << i;
        std::string pieces;
        data.ReadPieces([&](std::string_view piece) { pieces += piece; });
        EXPECT_TRUE(pieces == expected[i]) << i;
        EXPECT_TRUE(data.Bytes() == expected[i]) << i;
    }
}

// A mapped message cut while an attachment is decoded from it a piece at a time: the pages
// past the cut read as zeros instead of killing the program (zeros are no base64, so less
// comes out), and the document tells that its text did not stay whole (mimedump then reports the
// open error). The cut lands inside the header, inside the data and at a page boundary.
TEST_F(AttachmentDocument, MappedSourceCutWhileDecodedReadsZerosAndIsTold)
{
    const std::string payload = RandomBytes(3 * kPiece, 12);
    std::string message =
        "Content-Type: application/octet-stream; name=a.bin\n"
        "Content-Transfer-Encoding: base64\n\n";
    for (const std::string& line : Base64Lines(payload))
        message += line + "\n";
    testsupport::TempDir dir;
    const std::string file = dir.File("big.eml");
    for (const off_t cut : {off_t{10}, off_t{kPiece}, off_t{2} << 20}) {
        testsupport::WriteFile(file, message);
        doc.Source().MapFromFile(file);
        ASSERT_EQ(doc.Attachments().Count(), 1);
        const AttachmentData& data = doc.GetAttachment(0).Data;
        std::size_t pieces = 0, size = 0;
        data.ReadPieces([&](std::string_view piece) {
            if (pieces++ == 0) {
                ASSERT_EQ(::truncate(file.c_str(), cut), 0);
            }
            size += piece.size();
        });
        EXPECT_LT(size, payload.size()) << cut;
        EXPECT_FALSE(doc.Source().LoadedTextIntact()) << cut;
    }
}
