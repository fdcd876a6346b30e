// Charset labels as the WHATWG Encoding Standard reads them: the label table and the rules
// that make a label from the text a message writes. Only names here, no converters.
#pragma once

#include <cstddef>
#include <string_view>

namespace mimedocs {

// Longer labels name no charset; they are refused before any look-up.
inline constexpr std::size_t kMaxLabelLength = 64;

// `label` without the ASCII white space around it.
std::string_view TrimLabel(std::string_view label);

// The WHATWG encoding that `label` (trimmed, matched without regard to case) names, such as
// "windows-1252" for "ISO-8859-1", or an empty view when the standard does not list it.
std::string_view WhatwgEncoding(std::string_view label);

}  // namespace mimedocs
