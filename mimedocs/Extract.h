// Writing a message's attachments into a folder, for mimedump --extract and the viewer's
// Save All.
#pragma once

#include <functional>
#include <string>

#include "MimeDocs.h"
#include "classlib/Files.h"

namespace mimedocs {

// Called for an attachment that could not be written: its index, the name it was to have,
// and the error.
using ExtractionFailure =
    std::function<void(int index, const std::string& name, const Exception& error)>;

// Writes the decoded bytes of every attachment of `doc` as a new file in `folder`, under its
// ExtractedFileName, by the rules of NewFileFolder (never replacing a file, numbered names,
// no partial file). An attachment that cannot be written is reported to `onFailure` and the
// others are still written; true when all were. EFOpenError when the folder cannot be opened.
bool ExtractAttachments(const TMimeDoc& doc, const std::string& folder,
                        const ExtractionFailure& onFailure);
// The same into a folder that is open already.
bool ExtractAttachments(const TMimeDoc& doc, NewFileFolder& folder,
                        const ExtractionFailure& onFailure);

}  // namespace mimedocs
