// Entities that become attachments: a record of their own, whose bytes are decoded from the
// entity's lines when first read, and a note for each in Body.
#include "parse/EntityParser.h"

namespace mimedocs {

TAttachment& EntityParser::NewAttachment(std::string contentType, std::string fileName)
{
    ++attachmentCount_;
    return sink_.NewAttachment(std::move(contentType), std::move(fileName));
}

void EntityParser::NoteAttachment(std::string& name, std::string_view contentType)
{
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    if (name.empty())
        name =
            "unknow" + std::to_string(attachmentCount_ + 1) + ExtensionForContentType(contentType);
    sink_.AddBody("<attached file:" + name + " " + std::string(contentType) + ">");
}

TAttachment& EntityParser::AddAttachment(std::string_view contentType, std::string name,
                                         TransferEncoding encoding, Lines bodyLines)
{
    NoteAttachment(name, contentType);
    TAttachment& record = NewAttachment(std::string(contentType), std::move(name));
    if (encoding == encUUEncode) {
        // Leading empty lines, the "begin" line, and everything from the "end" line on
        // carry no data.
        std::size_t first = 0;
        while (first < bodyLines.size() && bodyLines[first].empty())
            ++first;
        std::size_t last = first < bodyLines.size() ? first + 1 : first;
        while (last < bodyLines.size() && bodyLines[last] != "end")
            ++last;
        record.Data.Defer(encUUEncode, first < bodyLines.size()
                                           ? bodyLines.subspan(first + 1, last - first - 1)
                                           : Lines());
    } else {
        record.Data.Defer(encoding, bodyLines);
    }
    sink_.ListAttachment(record);
    return record;
}

std::string EntityParser::AddEmbeddedFile(std::string name, Lines data)
{
    // Interface: see docs/architecture.md, "Names and texts that are part of the interface".
    std::string note = "<included file:" + name + ">";
    TAttachment& record = NewAttachment(std::string(), std::move(name));
    record.Data.Defer(encUUEncode, data);
    sink_.ListAttachment(record);
    return note;
}

}  // namespace mimedocs
