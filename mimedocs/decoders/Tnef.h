// The files inside a TNEF stream (application/ms-tnef, "winmail.dat"; Microsoft's
// [MS-OXTNEF]), read by a bounded reader: every length is checked against what is left,
// and a stream that cannot be read gives nothing rather than an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mimedocs {

struct TnefFile {
    std::string name;       // UTF-8: the long file name, else the title; empty when neither
    std::string mimeType;   // the MIME tag as written, or empty
    std::string_view data;  // the file's bytes, inside the stream
};

struct TnefContent {
    // The message's files in order; those of an embedded message (one level deep) in its
    // place.
    std::vector<TnefFile> files;
    std::optional<std::string> body;  // the plain-text body, UTF-8
};

// What the stream carries, or nothing when it is not TNEF, is cut short or is malformed.
std::optional<TnefContent> ReadTnef(std::string_view stream);

// The charset label of a Windows code page (1252 "windows-1252", 65001 "utf-8", ...), or
// empty for 0.
std::string CodePageLabel(std::uint32_t codePage);

}  // namespace mimedocs
