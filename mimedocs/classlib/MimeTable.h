// The MIME database that names unnamed attachments. Where the design came from, this lived
// in the registry under "\MIME\Database\Content Type\<type>", value "Extension"; here the
// same key and value are answered from the system's MIME types table (/etc/mime.types).
#pragma once

#include <string>
#include <string_view>

namespace mimedocs {

enum class RegistryRoot { ClassesRoot };

// The key path's value as raw text, or `defaultValue` when the key or value is absent.
// Under ClassesRoot, "\MIME\Database\Content Type\<type>" with value "Extension" gives
// "." and the first extension the table lists for <type>.
std::string ReadRegistryString(RegistryRoot root, std::string_view keyPath,
                               std::string_view valueName, std::string_view defaultValue);

// Points the layer at another table (tests use a small fixture); the table is read again,
// lazily, on the next look-up.
void SetMimeTypesPath(std::string path);

}  // namespace mimedocs
