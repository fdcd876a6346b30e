#include "Extract.h"

#include "SafeFileName.h"
#include "classlib/Errors.h"

namespace mimedocs {

bool ExtractAttachments(const TMimeDoc& doc, const std::string& folder,
                        const ExtractionFailure& onFailure)
{
    NewFileFolder target(folder);
    return ExtractAttachments(doc, target, onFailure);
}

bool ExtractAttachments(const TMimeDoc& doc, NewFileFolder& target,
                        const ExtractionFailure& onFailure)
{
    bool all = true;
    const int count = doc.Attachments().Count();
    for (int i = 0; i < count; ++i) {
        const TAttachment& attachment = doc.GetAttachment(i);
        const std::string name = ExtractedFileName(attachment.FileName, i);
        try {
            // Decoded straight into the file a piece at a time, so that an attachment
            // not yet read costs no memory of its size.
            target.Write(name, attachment.Data.SizeBound(), [&](const auto& put) {
                attachment.Data.ReadPieces(put);
                // A mapped message cut meanwhile gave zeros for what it lost: the file is
                // dropped before it is linked, and the caller reports the message unreadable.
                if (!doc.Source().LoadedTextIntact())
                    throw EFOpenError(name);
            });
        } catch (const Exception& error) {
            if (!doc.Source().LoadedTextIntact())
                return false;
            all = false;
            onFailure(i, name, error);
        }
    }
    return all;
}

}  // namespace mimedocs
