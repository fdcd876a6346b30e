// The walk over one MIME entity (RFC 2045, RFC 2046): its header lines say what it is, and
// its body lines become parts, an attachment, or text for Body.
#include <string>

#include "FieldParameters.h"
#include "HeaderLine.h"
#include "MimeDocs.h"
#include "classlib/HugePages.h"
#include "decoders/Base64.h"
#include "decoders/Charset.h"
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
std::string_view TextAfterKey(std::string_view line, std::string_view key)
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

// `boundary` is the delimiter line, "--" included; empty when the entity has no boundary
// parameter, so that empty lines and "--" lines delimit.
Delimiter DelimiterKind(std::string_view line, std::string_view boundary)
{
    // Most body lines fail on their first character, before any comparison.
    if (!boundary.empty() && (line.empty() || line.front() != boundary.front()))
        return Delimiter::None;
    const bool named = boundary.size() > 2;
    auto kind = [boundary, named](std::string_view text) {
        if (!text.starts_with(boundary))
            return Delimiter::None;
        const auto rest = text.substr(boundary.size());
        if (rest.empty())
            return Delimiter::Open;
        // RFC 2046 5.1.1: the boundary need only appear whole at the start of the line, so
        // text after a closing delimiter does not hide it.
        if (named ? rest.starts_with("--") : rest == "--")
            return Delimiter::Close;
        return Delimiter::None;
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
    out.WriteInPlace(UUDecodedSize(lines),
                     [&](char* dst) { return DecodeUULinesInto(lines, dst); });
}

}  // namespace

std::string ExtractName(std::string_view line)
{
    // Mailers write non-ASCII file names as RFC 2047 encoded words.
    return DecodeHeaderWords(TextAfterKey(line, "name="));
}

namespace {

// Where a field stands among an entity's header lines: [first, end), its continuation
// lines included, and its text on the first line.
struct FieldLines {
    std::size_t first = 0, end = 0;
    std::string_view text;
};

UnfoldedField Unfold(Lines headerLines, const FieldLines& field)
{
    return UnfoldedField(field.text,
                         headerLines.subspan(field.first + 1, field.end - field.first - 1));
}

// A name from a parameter: RFC 2231 values come decoded, others may hold encoded words.
std::string NameFrom(std::optional<ParameterValue> value)
{
    if (!value)
        return {};
    if (value->extended || value->text.find("=?") == std::string::npos)
        return std::move(value->text);
    return DecodeHeaderWords(value->text);
}

}  // namespace

void TMimeDoc::ParseEntity(Lines headerLines, Lines bodyLines, int multipartDepth,
                           std::string_view defaultType)
{
    // The last Content-Type, Content-Transfer-Encoding and Content-Disposition fields count.
    std::optional<FieldLines> contentType, lastMultipart, transferEncoding, disposition;
    UnfoldedField typeField;
    std::string type(defaultType);
    bool multipart = false;
    for (std::size_t i = 0; i < headerLines.size();) {
        const std::string_view line = headerLines[i];
        std::size_t end = i + 1;
        while (end < headerLines.size() && IsContinuationLine(headerLines[end]))
            ++end;
        // The three fields read here share their first eight letters; most other lines fail
        // on those.
        const bool content = line.size() > 8 && SameLettersAscii(line.substr(0, 8), "CONTENT-");
        if (!content) {
            i = end;
            continue;
        }
        if (const auto text = FieldText(line, "CONTENT-TYPE")) {
            contentType = FieldLines{i, end, *text};
            typeField = Unfold(headerLines, *contentType);
            type = UpperAscii(FieldToken(typeField.Text()));
            // Once a multipart type is seen the entity stays multipart; its boundary is that
            // field's own.
            if (type.find("MULTIPART") != std::string::npos) {
                multipart = true;
                lastMultipart = contentType;
            }
        } else if (const auto encodingText = FieldText(line, "CONTENT-TRANSFER-ENCODING")) {
            transferEncoding = FieldLines{i, end, *encodingText};
        } else if (const auto dispositionText = FieldText(line, "CONTENT-DISPOSITION")) {
            disposition = FieldLines{i, end, *dispositionText};
        }
        i = end;
    }

    std::string name;
    bool attachmentDisposition = false;
    if (disposition) {
        const UnfoldedField field = Unfold(headerLines, *disposition);
        attachmentDisposition = SameTextAscii(FieldToken(field.Text()), "attachment");
        // RFC 2183 2.3: the disposition's file name comes before the type's name.
        name = NameFrom(FieldParameters(field.Text()).Find("filename"));
    }
    const FieldParameters typeParameters(typeField.Text());
    if (contentType) {
        if (name.empty())
            name = NameFrom(typeParameters.Find("name"));
        // Some mailers wrap a parameter onto the next line without the leading blank.
        if (name.empty() && contentType->end < headerLines.size())
            name = ExtractName(headerLines[contentType->end]);
    }
    const TransferEncoding encoding =
        transferEncoding ? EncodingOfLine(Unfold(headerLines, *transferEncoding).Text()) : encNone;

    if (multipart && multipartDepth < kMaxMultipartDepth) {
        std::string boundary;
        const UnfoldedField field = Unfold(headerLines, *lastMultipart);
        if (const auto value = FieldParameters(field.Text()).Find("boundary"))
            boundary = "--" + value->text;
        // RFC 2046 5.1.5: a part of a digest without a Content-Type is a message.
        ParseMultipart(boundary, bodyLines, multipartDepth + 1,
                       type == "MULTIPART/DIGEST" ? "MESSAGE/RFC822" : "TEXT/PLAIN");
    } else if (type != "TEXT/PLAIN" || attachmentDisposition) {
        AddAttachment(type, std::move(name), encoding, bodyLines);
    } else {
        const auto charset = typeParameters.Find("charset");
        AddPlainText(encoding, ResolveCharset(charset ? charset->text : std::string()), bodyLines);
    }
}

// Splits a multipart body at its delimiter lines. The lines before the first delimiter (the
// preamble) are an entity without header lines, that is plain text; a part without a
// Content-Type is of `partType`; the epilogue after the closing delimiter is dropped. A
// part's header lines run from a delimiter to the first empty line, its body from there to
// the next delimiter, so both are runs of the body's own lines.
void TMimeDoc::ParseMultipart(std::string_view boundary, Lines bodyLines, int multipartDepth,
                              std::string_view partType)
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
                        bodyLines.subspan(partStart, i - partStart), multipartDepth,
                        sawDelimiter ? partType : "TEXT/PLAIN");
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
    // A message cut short after a part's delimiter still shows that last part, also when it
    // ends among the part's header lines (with an empty body then).
    if (sawDelimiter && !lastWasClosing)
        ParseEntity(bodyLines.subspan(headStart, headEnd - headStart),
                    bodyMode ? bodyLines.subspan(partStart) : Lines(), multipartDepth, partType);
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
        data.WriteInPlace(QuotedPrintableDecodedBound(bodyLines), [&](char* dst) {
            return DecodeQuotedPrintableLinesInto(bodyLines, dst);
        });
        break;
    case encNone:
        data.WriteInPlace(CopiedLinesSize(bodyLines),
                          [&](char* dst) { return CopyLinesInto(bodyLines, dst); });
        break;
    }
    attachments_.AddObject(record.DisplayName(), &record);
}

namespace {

// The file name of a "begin 6.." line: what follows the first space after "begin 6" (for
// "begin 644 name", the name).
std::string EmbeddedFileName(std::string_view beginLine)
{
    const std::string_view rest = beginLine.substr(6);
    const auto space = rest.find(' ');
    return std::string(space == std::string_view::npos ? rest : rest.substr(space + 1));
}

std::string Converted(std::string_view text, const Charset& charset)
{
    std::string out;
    DecodeCharsetAppend(text, charset, out);
    return out;
}

}  // namespace

// Text for Body, converted from its charset to UTF-8 (uuencoded files cut out of it are
// not). A base64 or quoted-printable entity gives one entry of its decoded text, with its
// CR LF line breaks. A uuencoded file between a "begin 6.." line and an "end" line is cut
// out of the text into an attachment of its own, leaving a note in its place.
void TMimeDoc::AddPlainText(TransferEncoding encoding, const Charset& charset, Lines bodyLines)
{
    const bool decodes = encoding == encQuotedPrintable || encoding == encBase64;
    // Whether the text converts is decided on the entity's whole text. For lines taken as
    // they stand, an ASCII line of an ASCII-compatible charset reads the same either way, so
    // the decision waits for the first line that is not one, and then reads the lines from
    // there to the end ...
    const bool mayConvert = !KeepsAllText(charset);
    enum class Decision { Open, Keep, Convert } lines = Decision::Open;
    auto convertsLine = [&](std::size_t i) {
        if (!mayConvert || (charset.asciiCompatible && IsAscii(bodyLines[i])))
            return false;
        if (lines == Decision::Open) {
            TextShape shape;
            for (const auto line : bodyLines.subspan(i))
                shape.Add(line);
            lines = KeepsBytes(charset, shape) ? Decision::Keep : Decision::Convert;
        }
        return lines == Decision::Convert;
    };
    // ... decoded text and the notes between its pieces wait until it is all decoded.
    struct Pending {
        std::string text;
        bool decoded;
    };
    std::vector<Pending> pending;

    std::string decoded;
    // Room for the whole body's text at once, so that a large one is not copied as it grows.
    if (decodes) {
        decoded.reserve(encoding == encBase64 ? Base64DecodedBound(bodyLines)
                                              : QuotedPrintableDecodedBound(bodyLines));
        AdviseHugePages(decoded.data(), decoded.capacity());
    }
    bool decodedOpen = false;
    Base64State base64;
    // Quoted-printable lines are decoded a run at a time: lines [qpStart, qpEnd).
    std::size_t qpStart = 0;
    std::size_t qpEnd = 0;
    auto decodeRun = [&] {
        DecodeQuotedPrintableLinesAppend(bodyLines.subspan(qpStart, qpEnd - qpStart), decoded);
        qpStart = qpEnd;
    };
    auto flush = [&] {
        decodeRun();
        if (decodedOpen)
            pending.push_back({std::move(decoded), true});
        decoded = std::string();
        decodedOpen = false;
    };
    auto addNote = [&](std::string note) {
        if (decodes)
            pending.push_back({std::move(note), false});
        else
            body_.AddOwned(std::move(note));
    };
    auto addText = [&](TransferEncoding textEncoding, std::size_t i) {
        const std::string_view line = bodyLines[i];
        switch (textEncoding) {
        case encBase64:
            DecodeBase64Append(line, decoded, base64);
            decodedOpen = true;
            break;
        case encQuotedPrintable:
            if (i != qpEnd) {
                decodeRun();
                qpStart = i;
            }
            qpEnd = i + 1;
            decodedOpen = true;
            break;
        default:
            if (convertsLine(i))
                body_.AddOwned(Converted(line, charset));
            else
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
            savedEncoding = encoding;
            encoding = encUUEncode;
        }
        if (encoding != encUUEncode) {
            addText(encoding, i);
            continue;
        }
        if (line != "end") {
            // Under a uuencode transfer encoding the block's first line stands in for the
            // "begin" line, and names the file when it is one.
            if (blockStart == kNoBlock) {
                blockStart = i;
                embeddedName = line.starts_with("begin 6") ? EmbeddedFileName(line) : std::string();
            }
            continue;
        }
        flush();
        TAttachment& record = NewAttachment(std::string(), embeddedName);
        if (blockStart != kNoBlock)
            DecodeUUBlock(bodyLines.subspan(blockStart + 1, i - blockStart - 1), record.Data);
        attachments_.AddObject(record.DisplayName(), &record);
        blockStart = kNoBlock;
        encoding = savedEncoding;
        addNote("<included file:" + embeddedName + ">");
    }
    // A block that never met its "end" line is text after all.
    if (blockStart != kNoBlock)
        for (std::size_t i = blockStart; i < bodyLines.size(); ++i)
            addText(savedEncoding, i);
    flush();

    bool convert = false;
    if (mayConvert) {
        TextShape shape;
        for (const Pending& entry : pending)
            if (entry.decoded)
                shape.Add(entry.text);
        convert = !KeepsBytes(charset, shape);
    }
    for (Pending& entry : pending)
        body_.AddOwned(convert && entry.decoded ? Converted(entry.text, charset)
                                                : std::move(entry.text));
}

}  // namespace mimedocs
