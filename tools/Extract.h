// Writing a message's attachments into a directory.
#pragma once

#include <string>

#include "MimeDocs.h"

namespace mimedump {

// Writes the decoded bytes of every attachment of `doc` to a new file in `directory`,
// named by its safe file name ("attachment-N" when none is left, N counted from 1). A name
// already taken gets a number before its extension; no file is ever replaced, no link
// followed, and nothing is written outside `directory`. An attachment that cannot be
// written completely leaves no file behind.
void ExtractAttachments(const mimedocs::TMimeDoc& doc, const std::string& directory);

}  // namespace mimedump
