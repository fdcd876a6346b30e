// What the header lines of one MIME entity say about it (RFC 2045, RFC 2183): grouped into
// unfolded fields, of which the last Content-Type, Content-Transfer-Encoding and
// Content-Disposition count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "HeaderLine.h"
#include "decoders/Lines.h"
#include "parse/DecodeBody.h"

namespace mimedocs {

struct EntityHeader {
    // Upper case, up to ";" or a blank; the given default without a Content-Type.
    std::string type;
    // The disposition's filename, else the type's name, else ExtractName on the line after
    // the Content-Type field; may be empty.
    std::string name;
    TransferEncoding encoding = encNone;
    // Content-Disposition: attachment, in any case.
    bool attachmentDisposition = false;
    // Once a multipart type is seen the entity stays multipart.
    bool multipart = false;

    // The last Content-Type field, unfolded (empty without one).
    UnfoldedField typeField;
    // "--" and the boundary parameter of the last multipart Content-Type field that has one,
    // or empty.
    std::string boundary;
};

// Reads the header lines of an entity; the views in the result point into `headerLines`.
EntityHeader ReadEntityHeader(const Lines& headerLines, std::string_view defaultType);

// The charset parameter of the Content-Type field, or empty.
std::string CharsetLabelOf(const EntityHeader& header);

// The value of the first "name=" parameter of a header line (quotes removed), or empty.
// Interface: see docs/architecture.md, "Names and texts that are part of the interface".
std::string ExtractName(std::string_view line);

}  // namespace mimedocs
