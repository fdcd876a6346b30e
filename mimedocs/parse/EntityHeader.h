// What the header lines of one MIME entity say about it (RFC 2045, RFC 2183): grouped into
// unfolded fields, of which the last Content-Type, Content-Transfer-Encoding and
// Content-Disposition count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "HeaderLine.h"
#include "decoders/Lines.h"
#include "parse/DecodeBody.h"

namespace mimedocs {

// Where a field stands among an entity's header lines: [first, end), its continuation
// lines included, and its text on the first line.
struct FieldLines {
    std::size_t first = 0, end = 0;
    std::string_view text;
};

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
    // The last multipart Content-Type field, whose parameters give the boundary.
    std::optional<FieldLines> multipartField;
};

// Reads the header lines of an entity; the views in the result point into `headerLines`.
EntityHeader ReadEntityHeader(Lines headerLines, std::string_view defaultType);

// "--" and the boundary parameter of the entity's multipart field, or empty without one.
std::string BoundaryOf(const EntityHeader& header, Lines headerLines);

// The charset parameter of the Content-Type field, or empty.
std::string CharsetLabelOf(const EntityHeader& header);

// The value of the first "name=" parameter of a header line (quotes removed), or empty.
std::string ExtractName(std::string_view line);

}  // namespace mimedocs
