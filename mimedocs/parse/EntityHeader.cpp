#include "parse/EntityHeader.h"

#include <optional>

#include "FieldParameters.h"
#include "classlib/Ascii.h"
#include "decoders/HeaderWords.h"

namespace mimedocs {

namespace {

// Where a field stands among an entity's header lines: [first, end), its continuation
// lines included, and its text on the first line.
struct FieldLines {
    std::size_t first = 0, end = 0;
    std::string_view text;
};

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

UnfoldedField Unfold(const Lines& headerLines, const FieldLines& field)
{
    if (field.end == field.first + 1)
        return UnfoldedField(field.text);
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

std::string ExtractName(std::string_view line)
{
    // Mailers write non-ASCII file names as RFC 2047 encoded words.
    return DecodeHeaderWords(TextAfterKey(line, "name="));
}

EntityHeader ReadEntityHeader(const Lines& headerLines, std::string_view defaultType)
{
    EntityHeader header;
    header.type = defaultType;
    std::optional<FieldLines> contentType, transferEncoding, disposition;
    const std::size_t count = headerLines.size();
    // Each line is read once: the first line after a field is the next field's.
    std::string_view next = count > 0 ? headerLines[0] : std::string_view();
    for (std::size_t i = 0; i < count;) {
        const std::string_view line = next;
        std::size_t end = i + 1;
        while (end < count && IsContinuationLine(next = headerLines[end]))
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
            header.typeField = Unfold(headerLines, *contentType);
            header.type = UpperAscii(FieldToken(header.typeField.Text()));
            // A later multipart field without a boundary keeps the one found before it.
            if (header.type.find("MULTIPART") != std::string::npos) {
                header.multipart = true;
                if (const auto value = FieldParameters(header.typeField.Text()).Find("boundary"))
                    header.boundary = "--" + value->text;
            }
        } else if (const auto encodingText = FieldText(line, "CONTENT-TRANSFER-ENCODING")) {
            transferEncoding = FieldLines{i, end, *encodingText};
        } else if (const auto dispositionText = FieldText(line, "CONTENT-DISPOSITION")) {
            disposition = FieldLines{i, end, *dispositionText};
        }
        i = end;
    }

    if (disposition) {
        const UnfoldedField field = Unfold(headerLines, *disposition);
        header.attachmentDisposition = SameTextAscii(FieldToken(field.Text()), "attachment");
        // RFC 2183 2.3: the disposition's file name comes before the type's name.
        header.name = NameFrom(FieldParameters(field.Text()).Find("filename"));
    }
    if (contentType) {
        if (header.name.empty())
            header.name = NameFrom(FieldParameters(header.typeField.Text()).Find("name"));
        // Some mailers wrap a parameter onto the next line without the leading blank.
        if (header.name.empty() && contentType->end < headerLines.size())
            header.name = ExtractName(headerLines[contentType->end]);
    }
    if (transferEncoding)
        header.encoding = EncodingOfLine(Unfold(headerLines, *transferEncoding).Text());
    return header;
}

std::string CharsetLabelOf(const EntityHeader& header)
{
    const auto charset = FieldParameters(header.typeField.Text()).Find("charset");
    return charset ? std::move(charset->text) : std::string();
}

}  // namespace mimedocs
