// The MIME database that names unnamed attachments: the system's MIME types table
// (/etc/mime.types). Where the program came from this lived in the registry under
// "\MIME\Database\Content Type\<type>", value "Extension"; that shape is kept as an adapter.
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

// "." and the first extension the table lists for `contentType`, or empty. Types are
// matched without regard to case (RFC 2045 5.1), as the table lists some in mixed case.
std::string MimeTypeExtension(std::string_view contentType);

// The type the table lists `extension` (without its ".", any case) under, in lower case, or
// empty; the first line that lists it wins.
std::string MimeTypeOfExtension(std::string_view extension);

// Points the layer at another table (tests use a small fixture); the table is read again,
// lazily, on the next look-up.
void SetMimeTypesPath(std::string path);

enum class RegistryRoot { ClassesRoot };

// The registry's shape of the same look-up: the key path's value as raw text, or
// `defaultValue` when the key or value is absent. Under ClassesRoot,
// "\MIME\Database\Content Type\<type>" with value "Extension" gives MimeTypeExtension(<type>).
std::string ReadRegistryString(RegistryRoot root, std::string_view keyPath,
                               std::string_view valueName, std::string_view defaultValue);

}  // namespace mimedocs
