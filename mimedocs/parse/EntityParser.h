// The walk over the entities of one message (RFC 2045, RFC 2046): each entity's header lines
// say what it is, and its body lines become parts, an attachment, or text for Body.
#pragma once

#include <string>
#include <string_view>

#include "decoders/Charset.h"
#include "decoders/Lines.h"
#include "parse/DecodeBody.h"
#include "parse/MessageSink.h"
#include "parse/PlainText.h"

namespace mimedocs {

class EntityParser {
public:
    explicit EntityParser(MessageSink& sink) : sink_(sink) {}

    // One entity whose multipart ancestors number `multipartDepth`; an entity without a
    // Content-Type is of `defaultType`.
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    void ParseEntity(const Lines& headerLines, const Lines& bodyLines, int multipartDepth,
                     std::string_view defaultType = "TEXT/PLAIN");

private:
    // parse/Multipart.cpp; false when no line of the body is a delimiter.
    bool ParseMultipart(std::string_view boundary, const Lines& bodyLines, int multipartDepth,
                        std::string_view partType);
    // parse/Attachment.cpp
    TAttachment& AddAttachment(std::string_view contentType, std::string name,
                               TransferEncoding encoding, Lines bodyLines);
    // A uuencoded file cut out of a text: `data` is the block's lines between "begin" and
    // "end". Returns the note that stands in the text in its place.
    std::string AddEmbeddedFile(std::string name, Lines data);
    TAttachment& NewAttachment(std::string contentType, std::string fileName);
    // Names an attachment without a name after the number it gets and its type's extension,
    // and puts its note in Body.
    void NoteAttachment(std::string& name, std::string_view contentType);
    // parse/PlainText.cpp
    void AddPlainText(TransferEncoding encoding, const Charset& charset, const Lines& bodyLines);
    // parse/HtmlPart.cpp
    // Whether the parts of a multipart/alternative body, at any depth, hold plain text for
    // Body with a line that is not blank (its preamble and epilogue are no parts).
    bool OffersPlainText(std::string_view boundary, Lines bodyLines, int multipartDepth,
                         std::string_view partType);
    // The rendered lines of an HTML part after its note; none once a part of the message
    // had its rendering ended early.
    void AddHtmlText(const TAttachment& record, std::string_view charsetLabel);
    // parse/Winmail.cpp
    // The files inside a TNEF attachment, each an attachment right after it, and its plain
    // body after its note; a stream that cannot be read adds nothing.
    void AddTnefContent(const TAttachment& tnef);

    MessageSink& sink_;
    int attachmentCount_ = 0;
    // Multipart/alternative entities open above the entity being parsed; the outermost
    // decides whether the HTML parts below it are rendered, as its parts hold all theirs.
    int alternatives_ = 0;
    bool htmlShown_ = true;
    bool htmlCutShort_ = false;
    // A parser that only looks for plain text (OffersPlainText), adding nothing.
    bool probing_ = false;
    bool plainTextFound_ = false;
    // Room for the pieces of a text part, kept from one part to the next.
    std::vector<TextPiece> sparePieces_;
};

}  // namespace mimedocs
