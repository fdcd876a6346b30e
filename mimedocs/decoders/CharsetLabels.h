// Charset labels as the WHATWG Encoding Standard reads them: the label table and the rules
// that make a label from the text a message writes. Only names here, no converters.
#pragma once

#include <cstddef>
#include <string_view>

namespace mimedocs {

// Longer labels name no charset; they are refused before any look-up.
inline constexpr std::size_t kMaxLabelLength = 64;

// A label as a message writes it, without its ASCII white space, around it or inside it: no
// charset name holds a blank, but mailers write "ISO 8859-1", and a quoted label may be
// folded. Held in place; empty when nothing is left or it is longer than kMaxLabelLength.
class CompactLabel {
public:
    explicit CompactLabel(std::string_view written);
    std::string_view Text() const { return {text_, size_}; }

private:
    char text_[kMaxLabelLength];
    std::size_t size_ = 0;
};

// The WHATWG encoding that `label` (compact, matched without regard to case) names, such as
// "windows-1252" for "ISO-8859-1", or an empty view when the standard does not list it.
std::string_view WhatwgEncoding(std::string_view label);

}  // namespace mimedocs
