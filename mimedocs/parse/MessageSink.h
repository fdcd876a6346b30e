// What a parse gives out: the header values, the Body entries and the attachments of one
// message, in message order. TMimeDoc is the sink that keeps them in its lists.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "classlib/DateTime.h"
#include "classlib/StringList.h"
#include "decoders/Lines.h"
#include "parse/AttachmentData.h"
#include "parse/PlainText.h"

namespace mimedocs {

// One attachment. Its bytes are decoded from the message's lines when first read, so the
// record is read only while the message it was parsed from stays as it is.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
class TAttachment : public TObject {
public:
    AttachmentData Data;
    std::string ContentType;  // upper-cased, without parameters; empty for embedded uuencode
    std::string FileName;     // the name to offer when saving; may be empty

    // FileName, or "*." followed by the extension registered for ContentType.
    std::string DisplayName() const;
};

// "." and the first extension the MIME database lists for the type, or empty.
std::string ExtensionForContentType(std::string_view contentType);

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // The NAME=value entries of the header-field scan.
    virtual StringList& HeaderValues() = 0;
    // The Date field: DATE, its `local` time in the user's long date and time formats (no
    // entry when the field gave none), and GMTDate, its text as written.
    virtual void SetHeaderDate(std::optional<DateTime> local, std::string_view text)
    {
        HeaderValues().SetValue("DATE", local ? FormatLongDateTime(*local) : std::string());
        HeaderValues().SetValue("GMTDate", text);
    }
    // A Body entry: a line of the message (copied), or a text the parse made.
    virtual void AddBody(std::string_view line) = 0;
    virtual void AddBodyOwned(std::string&& text) = 0;
    // Body entries that are lines of the message as they stand, in one step.
    virtual void AddBodyLines(Lines lines)
    {
        for (const std::string_view line : lines)
            AddBody(line);
    }
    // Body entries that are the lines of a text the parse made, kept as one block.
    virtual void AddBodyText(std::shared_ptr<const LineStore> text)
    {
        for (const std::string_view line : text->All())
            AddBody(line);
    }
    // The Body entries of a decoded text, which may be made when Body is read, while the
    // message's lines stay as they are.
    virtual void AddBodyDecoded(DecodedTextEntries entries)
    {
        ExpectBody(entries.Count());
        for (DecodedEntry& entry : entries.Make()) {
            if (auto* text = std::get_if<std::string>(&entry))
                AddBodyOwned(std::move(*text));
            else
                AddBodyText(std::get<std::shared_ptr<const LineStore>>(std::move(entry)));
        }
    }
    // About `count` more Body entries are coming: room for them may be made at once.
    virtual void ExpectBody(std::size_t /*count*/) {}
    // A new attachment record, which the parse fills and then lists once its bytes are in.
    virtual TAttachment& NewAttachment(std::string contentType, std::string fileName) = 0;
    virtual void ListAttachment(TAttachment& record) = 0;
};

}  // namespace mimedocs
