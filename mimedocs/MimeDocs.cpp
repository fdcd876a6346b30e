/*
 * Keeps the header, body and attachment views in step with the source list, whose change
 * notification runs the parser. A parse empties the views, then offers each header line to the
 * field scan and collects those it refuses. ParseEntity gets the collected lines and the body,
 * starting at depth 0.
 */
#include "MimeDocs.h"

#include "HeaderFields.h"
#include "classlib/MimeTable.h"

namespace mimedocs {

TMimeDoc::TMimeDoc()
{
    source_.SetOnChange([this] { ParseSource(); });
}

TMimeDoc::~TMimeDoc()
{
    // Emptying Source would parse the empty message once more only to empty the views.
    source_.SetOnChange(nullptr);
    Clear();
}

TAttachment& TMimeDoc::GetAttachment(int index) const
{
    return *static_cast<TAttachment*>(attachments_.Objects(index));
}

void TMimeDoc::Clear()
{
    source_.Clear();
    header_.Clear();
    body_.Clear();
    ClearAttachments();
}

void TMimeDoc::ClearAttachments()
{
    records_.clear();
    attachments_.Clear();
}

TAttachment& TMimeDoc::NewAttachment(std::string contentType, std::string fileName)
{
    // Held by pointer, so the returned reference survives later growth of records_.
    auto record = std::make_unique<TAttachment>();
    record->ContentType = std::move(contentType);
    record->FileName = std::move(fileName);
    records_.push_back(std::move(record));
    return *records_.back();
}

void TMimeDoc::ParseSource()
{
    header_.Clear();
    body_.Clear();
    ClearAttachments();

    const Lines lines = source_.Lines();
    std::vector<std::string_view> headerLines;
    HeaderFieldScan fields(header_);
    // Without an empty line the body is an empty span at the end; an empty line at index 3 makes
    // it start at 4.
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
    // A folded last field gets its joined text only here.
    fields.Finish();
    ParseEntity(headerLines, lines.subspan(bodyStart), 0);
}

std::string TAttachment::DisplayName() const
{
    if (!FileName.empty())
        return FileName;
    return "*." + ExtensionForContentType(ContentType);
}

std::string ExtensionForContentType(std::string_view contentType)
{
    return MimeTypeExtension(contentType);
}

}  // namespace mimedocs
