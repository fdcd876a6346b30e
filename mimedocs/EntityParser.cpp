// The walk over one MIME entity (RFC 2045, RFC 2046): its header lines say what it is, and
// its body lines become parts, an attachment, or text for Body.
#include <string>

#include "HeaderLine.h"
#include "MimeDocs.h"
#include "classlib/HugePages.h"
#include "decoders/Base64.h"
#include "decoders/HeaderWords.h"
#include "decoders/QuotedPrintable.h"
#include "decoders/UUEncode.h"

namespace mimedocs {

namespace {

// Multipart entities split along one path from the message down; a deeper one is kept
// whole as an attachment, so hostile nesting cannot exhaust the stack.
constexpr int kMaxMultipartDepth = 32;

// The text after `key` up to the end of the line; a value in double quotes is cut before
// its closing quote (none gives an empty value). Nothing is trimmed.
std::string_view ParameterValue(std::string_view line, std::string_view key)
{
    const auto at = line.find(key);
    if (at == std::string_view::npos)
        return {};
    std::string_view value = line.substr(at + key.size());
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
        const auto quote = value.find('"');
        value = quote == std::string_view::npos ? std::string_view() : value.substr(0, quote);
    }
    return value;
}

// RFC 2045 makes the encoding names case-insensitive; the order of the tests is kept, so
// "x-uuencode" counts as uuencode.
TransferEncoding EncodingOfLine(std::string_view line)
{
    const std::string lower = LowerAscii(line);
    if (lower.find("quoted-printable") != std::string::npos)
        return encQuotedPrintable;
    if (lower.find("base64") != std::string::npos)
        return encBase64;
    if (lower.find("uuencode") != std::string::npos)
        return encUUEncode;
    return encNone;
}

enum class Delimiter { None, Open, Close };

Delimiter DelimiterKind(std::string_view line, std::string_view boundary)
{
    // Most body lines fail on their first character, before any comparison.
    if (!boundary.empty() && (line.empty() || line.front() != boundary.front()))
        return Delimiter::None;
    auto kind = [boundary](std::string_view text) {
        if (!text.starts_with(boundary))
            return Delimiter::None;
        const auto rest = text.substr(boundary.size());
        if (rest.empty())
            return Delimiter::Open;
        return rest == "--" ? Delimiter::Close : Delimiter::None;
    };
    const Delimiter exact = kind(line);
    if (exact != Delimiter::None)
        return exact;
    // RFC 2046 5.1.1 allows white space after a delimiter.
    const auto end = line.find_last_not_of(" \t");
    const auto trimmed = line.substr(0, end == std::string_view::npos ? 0 : end + 1);
    return trimmed.size() == line.size() ? Delimiter::None : kind(trimmed);
}

void DecodeUUBlock(Lines lines, MemoryStream& out)
{
    out.WriteInPlace(UUDecodedSize(lines), [&](char* dst) { return DecodeUULinesInto(lines, dst); });
}

}  // namespace

std::string ExtractName(std::string_view line)
{
    // Mailers write non-ASCII file names as RFC 2047 encoded words.
    return DecodeHeaderWords(ParameterValue(line, "name="));
}

void TMimeDoc::ParseEntity(Lines headerLines, Lines bodyLines, int multipartDepth)
{
    std::string contentType = "TEXT/PLAIN";
    std::string name;
    bool multipart = false;
    TransferEncoding encoding = encNone;
    std::string boundary;

    for (std::size_t i = 0; i < headerLines.size(); ++i) {
        const std::string_view line = headerLines[i];
        if (const auto field = FieldText(line, "CONTENT-TYPE")) {
            const std::string_view type = field->substr(0, field->find(';'));
            contentType = UpperAscii(type);
            name = ExtractName(line);
            // A name folded onto the next line (a continuation of the header) still counts.
            if (name.empty() && i + 1 < headerLines.size())
                name = ExtractName(headerLines[i + 1]);
            if (contentType.find("MULTIPART") != std::string::npos)
                multipart = true;
        } else if (FieldText(line, "CONTENT-TRANSFER-ENCODING")) {
            encoding = EncodingOfLine(line);
        }
        if (multipart && line.find("boundary=") != std::string_view::npos)
            boundary = "--" + std::string(ParameterValue(line, "boundary="));
    }

    if (multipart && multipartDepth < kMaxMultipartDepth)
        ParseMultipart(boundary, bodyLines, multipartDepth + 1);
    else if (contentType != "TEXT/PLAIN")
        AddAttachment(contentType, std::move(name), encoding, bodyLines);
    else
        AddPlainText(encoding, bodyLines);
}

// Splits a multipart body at its delimiter lines. The lines before the first delimiter (the
// preamble) are an entity without header lines, that is plain text; the epilogue after the
// closing delimiter is dropped. A part's header lines run from a delimiter to the first empty
// line, its body from there to the next delimiter, so both are runs of the body's own lines.
void TMimeDoc::ParseMultipart(std::string_view boundary, Lines bodyLines, int multipartDepth)
{
    bool bodyMode = true;
    std::size_t headStart = 0, headEnd = 0;  // part header lines [headStart, headEnd)
    std::size_t partStart = 0;               // part body lines [partStart, current line)
    bool sawDelimiter = false;
    bool lastWasClosing = false;

    for (std::size_t i = 0; i < bodyLines.size(); ++i) {
        const std::string_view line = bodyLines[i];
        if (bodyMode) {
            const Delimiter kind = DelimiterKind(line, boundary);
            if (kind == Delimiter::None)
                continue;
            ParseEntity(bodyLines.subspan(headStart, headEnd - headStart),
                        bodyLines.subspan(partStart, i - partStart), multipartDepth);
            headStart = headEnd = i + 1;
            bodyMode = false;
            sawDelimiter = true;
            lastWasClosing = kind == Delimiter::Close;
        } else if (line.empty()) {
            partStart = i + 1;
            bodyMode = true;
        } else {
            headEnd = i + 1;
        }
    }
    // A message cut short after a part's delimiter still shows that last part.
    if (bodyMode && sawDelimiter && !lastWasClosing)
        ParseEntity(bodyLines.subspan(headStart, headEnd - headStart),
                    bodyLines.subspan(partStart), multipartDepth);
}

void TMimeDoc::AddAttachment(std::string_view contentType, std::string name,
                             TransferEncoding encoding, Lines bodyLines)
{
    if (name.empty())
        name = "unknow" + std::to_string(attachments_.Count() + 1) +
               ExtensionForContentType(contentType);
    body_.Add("<attached file:" + name + " " + std::string(contentType) + ">");

    TAttachment& record = NewAttachment(std::string(contentType), std::move(name));
    MemoryStream& data = record.Data;
    switch (encoding) {
    case encUUEncode: {
        // Leading empty lines, the "begin" line, and everything from the "end" line on
        // carry no data.
        std::size_t first = 0;
        while (first < bodyLines.size() && bodyLines[first].empty())
            ++first;
        std::size_t last = first < bodyLines.size() ? first + 1 : first;
        while (last < bodyLines.size() && bodyLines[last] != "end")
            ++last;
        if (first < bodyLines.size())
            DecodeUUBlock(bodyLines.subspan(first + 1, last - first - 1), data);
        break;
    }
    case encBase64:
        data.WriteInPlace(Base64DecodedBound(bodyLines), [&](char* dst) {
            Base64State state;
            return DecodeBase64LinesInto(bodyLines, dst, state);
        });
        break;
    case encQuotedPrintable:
        data.WriteInPlace(QuotedPrintableDecodedBound(bodyLines),
                          [&](char* dst) { return DecodeQuotedPrintableLinesInto(bodyLines, dst); });
        break;
    case encNone:
        data.WriteInPlace(CopiedLinesSize(bodyLines),
                          [&](char* dst) { return CopyLinesInto(bodyLines, dst); });
        break;
    }
    attachments_.AddObject(record.DisplayName(), &record);
}

// Text for Body. A base64 or quoted-printable entity gives one entry of its decoded text,
// with its CR LF line breaks. A uuencoded file between a "begin 6.." line and an "end" line
// is cut out of the text into an attachment of its own, leaving a note in its place.
void TMimeDoc::AddPlainText(TransferEncoding encoding, Lines bodyLines)
{
    std::string decoded;
    // Room for the whole body's text at once, so that a large one is not copied as it grows.
    if (encoding == encQuotedPrintable || encoding == encBase64) {
        decoded.reserve(encoding == encBase64 ? Base64DecodedBound(bodyLines)
                                              : QuotedPrintableDecodedBound(bodyLines));
        AdviseHugePages(decoded.data(), decoded.capacity());
    }
    bool decodedOpen = false;
    Base64State base64;
    auto flush = [&] {
        if (decodedOpen)
            body_.AddOwned(std::move(decoded));
        decoded.clear();
        decodedOpen = false;
    };
    auto addText = [&](TransferEncoding textEncoding, std::string_view line) {
        switch (textEncoding) {
        case encBase64:
            DecodeBase64Append(line, decoded, base64);
            decodedOpen = true;
            break;
        case encQuotedPrintable:
            DecodeQuotedPrintableAppend(line, decoded);
            decodedOpen = true;
            break;
        default:
            body_.Add(line);
            break;
        }
    };

    TransferEncoding savedEncoding = encNone;
    std::string embeddedName;
    // The collected block: lines [blockStart, current line), its "begin" line first.
    constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
    std::size_t blockStart = kNoBlock;

    for (std::size_t i = 0; i < bodyLines.size(); ++i) {
        const std::string_view line = bodyLines[i];
        if (encoding != encUUEncode && line.starts_with("begin 6")) {
            const std::string_view rest = line.substr(6);
            const auto space = rest.find(' ');
            embeddedName = std::string(space == std::string_view::npos ? rest : rest.substr(space + 1));
            savedEncoding = encoding;
            encoding = encUUEncode;
        }
        if (encoding != encUUEncode) {
            addText(encoding, line);
            continue;
        }
        if (line != "end") {
            if (blockStart == kNoBlock)
                blockStart = i;
            continue;
        }
        flush();
        TAttachment& record = NewAttachment(std::string(), embeddedName);
        if (blockStart != kNoBlock)
            DecodeUUBlock(bodyLines.subspan(blockStart + 1, i - blockStart - 1), record.Data);
        attachments_.AddObject(record.DisplayName(), &record);
        blockStart = kNoBlock;
        encoding = savedEncoding;
        body_.Add("<included file:" + embeddedName + ">");
    }
    // A block that never met its "end" line is text after all.
    if (blockStart != kNoBlock)
        for (auto line : bodyLines.subspan(blockStart))
            addText(savedEncoding, line);
    flush();
}

}  // namespace mimedocs
