// HTML parts in Body: rendered as text after their note, unless a multipart/alternative
// above them offers plain text to read instead.
#include <algorithm>
#include <memory>

#include "decoders/HtmlText.h"
#include "parse/EntityParser.h"
#include "parse/PartContent.h"
#include "parse/PlainText.h"

namespace mimedocs {

namespace {

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

bool HasVisibleText(TransferEncoding encoding, Lines bodyLines)
{
    const bool decodes = encoding == encBase64 || encoding == encQuotedPrintable;
    BodyDecodeState state;
    for (const TextPiece& piece : CutEmbeddedFiles(bodyLines, encoding)) {
        if (piece.kind != TextPiece::Kind::Text)
            continue;
        const Lines lines = bodyLines.subspan(piece.first, piece.end - piece.first);
        if (decodes) {
            std::string decoded;
            StringSink sink(decoded);
            DecodeBody(encoding, lines, sink, state);
            if (!IsBlankLine(decoded))
                return true;
            continue;
        }
        for (const std::string_view line : lines)
            if (!IsBlankLine(line))
                return true;
    }
    return false;
}

bool EntityParser::OffersPlainText(std::string_view boundary, Lines bodyLines, int multipartDepth,
                                   std::string_view partType)
{
    EntityParser probe(sink_);
    probe.probing_ = true;
    probe.ParseMultipart(boundary, bodyLines, multipartDepth, partType);
    return probe.plainTextFound_;
}

void EntityParser::AddHtmlText(const TAttachment& record, std::string_view charsetLabel)
{
    // A part whose rendering had to end early may have cost the parser a few milliseconds
    // before it did (a tag of thousands of attributes read at once); a message of a thousand
    // such parts pays that once.
    if (htmlCutShort_)
        return;
    auto rendered = std::make_shared<LineStore>();
    {
        std::string scratch;
        rendered->text =
            RenderHtmlText(HtmlToUtf8(record.Data.Bytes(), charsetLabel, scratch), htmlCutShort_);
    }
    const std::string& text = rendered->text;
    if (text.empty())
        return;
    // Each line ends in a LF; Body keeps the text as it is and reads its lines in place.
    LineTable& starts = rendered->starts;
    starts.Reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1)
        starts.Add(start, 1);
    starts.Finish(text.size(), false);
    sink_.AddBodyText(std::move(rendered));
}

}  // namespace mimedocs
