#include "parse/Parse.h"

#include <vector>

#include "HeaderFields.h"
#include "parse/EntityHeader.h"
#include "parse/EntityParser.h"
#include "parse/PartContent.h"

namespace mimedocs {

namespace {

// Multipart entities split along one path from the message down; a deeper one is kept
// whole as an attachment, so hostile nesting cannot exhaust the stack.
constexpr int kMaxMultipartDepth = 32;

}  // namespace

void Parse(Lines lines, MessageSink& sink)
{
    std::vector<std::string_view> headerLines;
    HeaderFieldScan fields(sink);
    std::size_t bodyStart = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (fields.Take(line))
            continue;
        if (line.empty()) {
            bodyStart = i + 1;
            break;
        }
        headerLines.push_back(line);
    }
    fields.Finish();
    EntityParser(sink).ParseEntity(headerLines, lines.subspan(bodyStart), 0);
}

void EntityParser::ParseEntity(const Lines& headerLines, const Lines& bodyLines, int multipartDepth,
                               std::string_view defaultType)
{
    EntityHeader header = ReadEntityHeader(headerLines, defaultType);
    if (header.multipart && multipartDepth < kMaxMultipartDepth) {
        // RFC 2046 5.1.5: a part of a digest without a Content-Type is a message.
        const std::string_view partType =
            header.type == "MULTIPART/DIGEST" ? "MESSAGE/RFC822" : "TEXT/PLAIN";
        const bool alternative = header.type == "MULTIPART/ALTERNATIVE";
        if (alternative && alternatives_++ == 0 && !probing_)
            htmlShown_ = !OffersPlainText(header.boundary, bodyLines, multipartDepth + 1, partType);
        const bool split = ParseMultipart(header.boundary, bodyLines, multipartDepth + 1, partType);
        if (alternative && --alternatives_ == 0)
            htmlShown_ = true;
        // A body with a boundary but no delimiter line for it is text, as readers show it.
        if (!split && header.boundary.size() > 2) {
            if (!probing_)
                AddPlainText(header.encoding, ResolveCharset(CharsetLabelOf(header)), bodyLines);
            else if (HasVisibleText(header.encoding, bodyLines))
                plainTextFound_ = true;
        }
    } else if (probing_) {
        if (header.type == "TEXT/PLAIN" && !header.attachmentDisposition &&
            HasVisibleText(header.encoding, bodyLines))
            plainTextFound_ = true;
    } else if (header.type != "TEXT/PLAIN" || header.attachmentDisposition) {
        const bool tnef = IsTnef(header.type, header.name);
        const TAttachment& record =
            AddAttachment(header.type, std::move(header.name), header.encoding, bodyLines);
        if (header.type == "TEXT/HTML" && !header.attachmentDisposition && htmlShown_)
            AddHtmlText(record, CharsetLabelOf(header));
        else if (tnef)
            AddTnefContent(record);
    } else {
        AddPlainText(header.encoding, ResolveCharset(CharsetLabelOf(header)), bodyLines);
    }
}

}  // namespace mimedocs
