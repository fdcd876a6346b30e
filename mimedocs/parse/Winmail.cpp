// The files inside a TNEF attachment (winmail.dat), listed right after it as attachments of
// their own, and its plain body in Body after its note.
#include "FieldParameters.h"
#include "classlib/Ascii.h"
#include "classlib/MimeTable.h"
#include "decoders/Tnef.h"
#include "parse/EntityParser.h"
#include "parse/PartContent.h"

namespace mimedocs {

bool IsTnef(std::string_view contentType, std::string_view name)
{
    // application/vnd.ms-tnef is the registered name; Outlook writes the older one.
    return contentType == "APPLICATION/MS-TNEF" || contentType == "APPLICATION/VND.MS-TNEF" ||
           SameTextAscii(name, "winmail.dat") || SameTextAscii(name, "win.dat");
}

std::string TnefFileType(std::string_view mimeTag, std::string_view name)
{
    const std::string_view tag = FieldToken(mimeTag);
    if (!tag.empty())
        return UpperAscii(tag);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string type = MimeTypeOfExtension(name.substr(dot + 1));
        if (!type.empty())
            return UpperAscii(type);
    }
    return "APPLICATION/OCTET-STREAM";
}

void EntityParser::AddTnefContent(const TAttachment& tnef)
{
    const auto content = ReadTnef(tnef.Data.Bytes());
    if (!content)
        return;
    if (content->body)
        sink_.AddBody(*content->body);
    for (const TnefFile& file : content->files) {
        const std::string type = TnefFileType(file.mimeType, file.name);
        std::string name = file.name;
        NoteAttachment(name, type);
        TAttachment& record = NewAttachment(type, std::move(name));
        record.Data.Write(file.data);
        sink_.ListAttachment(record);
    }
}

}  // namespace mimedocs
