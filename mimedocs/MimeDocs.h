// TMimeDoc: one Internet mail message as text lines, and the three views derived from it:
// decoded header values, body text, and decoded attachments. Every change of Source parses
// the whole message again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Errors.h"
#include "classlib/MemoryStream.h"
#include "classlib/StringList.h"
#include "decoders/Charset.h"
#include "decoders/Lines.h"

namespace mimedocs {

// Content-Transfer-Encoding of an entity.
enum TransferEncoding : std::uint8_t {
    encNone = 0,
    encBase64 = 1,
    encQuotedPrintable = 2,
    encUUEncode = 3,
};

// One decoded attachment.
class TAttachment : public TObject {
public:
    MemoryStream Data;
    std::string ContentType;  // upper-cased, without parameters; empty for embedded uuencode
    std::string FileName;     // the name to offer when saving; may be empty

    // FileName, or "*." followed by the extension registered for ContentType.
    std::string DisplayName() const;
};

// "." and the first extension the MIME database lists for the type, or empty.
std::string ExtensionForContentType(std::string_view contentType);

// The value of the first "name=" parameter of a header line (quotes removed), or empty.
std::string ExtractName(std::string_view line);

class TMimeDoc {
public:
    using Lines = mimedocs::Lines;

    TMimeDoc();
    ~TMimeDoc();
    TMimeDoc(const TMimeDoc&) = delete;
    TMimeDoc& operator=(const TMimeDoc&) = delete;

    StringList& Source() { return source_; }
    const StringList& Source() const { return source_; }
    StringList& Header() { return header_; }
    const StringList& Header() const { return header_; }
    StringList& Body() { return body_; }
    const StringList& Body() const { return body_; }
    // Display name as text, the TAttachment as object; read-only for callers.
    const StringList& Attachments() const { return attachments_; }

    // Copy the given list's entries into the component's own list; SetSource parses once.
    void SetSource(const StringList& lines) { source_.Assign(lines); }
    void SetHeader(const StringList& lines) { header_.Assign(lines); }
    void SetBody(const StringList& lines) { body_.Assign(lines); }

    // The record of attachment `index`; EStringListError outside 0..Count-1.
    TAttachment& GetAttachment(int index) const;

    void Clear();
    void ClearAttachments();

    // Parses Source again; runs on every change notification of Source.
    void ParseSource();

private:
    void ParseEntity(Lines headerLines, Lines bodyLines, int multipartDepth,
                     std::string_view defaultType = "TEXT/PLAIN");
    void ParseMultipart(std::string_view boundary, Lines bodyLines, int multipartDepth,
                        std::string_view partType);
    void AddAttachment(std::string_view contentType, std::string name, TransferEncoding encoding,
                       Lines bodyLines);
    void AddPlainText(TransferEncoding encoding, const Charset& charset, Lines bodyLines);
    TAttachment& NewAttachment(std::string contentType, std::string fileName);

    StringList source_;
    StringList header_;
    StringList body_;
    StringList attachments_;
    std::vector<std::unique_ptr<TAttachment>> records_;
};

}  // namespace mimedocs
