/*
 * Looks up extensions in the MIME table to label attachments without a name.
 */
#include "parse/MessageSink.h"

#include "classlib/MimeTable.h"

namespace mimedocs {

std::string TAttachment::DisplayName() const
{
    // A stored name wins, even if its extension disagrees with ContentType.
    if (!FileName.empty())
        return FileName;
    return "*." + ExtensionForContentType(ContentType);
}

std::string ExtensionForContentType(std::string_view contentType)
{
    return MimeTypeExtension(contentType);
}

}  // namespace mimedocs
