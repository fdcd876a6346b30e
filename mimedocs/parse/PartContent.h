// What the parser reads inside some parts: whether plain text shows anything (for the HTML
// parts it stands beside), and the TNEF attachments whose files it lists.
#pragma once

#include <string>
#include <string_view>

#include "decoders/Lines.h"
#include "parse/DecodeBody.h"

namespace mimedocs {

// Whether a text entity's lines, decoded, hold a line that is not blank (uuencoded files
// cut out of them not counted).
bool HasVisibleText(TransferEncoding encoding, Lines bodyLines);

// A TNEF attachment: of type APPLICATION/MS-TNEF, or named winmail.dat or win.dat in any case.
bool IsTnef(std::string_view contentType, std::string_view name);

// The type of a file inside a TNEF stream: its MIME tag (upper-cased, without parameters),
// else the MIME table's type for the extension of its name, else APPLICATION/OCTET-STREAM.
std::string TnefFileType(std::string_view mimeTag, std::string_view name);

}  // namespace mimedocs
