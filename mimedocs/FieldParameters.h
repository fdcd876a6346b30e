// The parameter lists of Content-Type and Content-Disposition fields (RFC 2045 5.1,
// RFC 2183, RFC 2231), read from a field's unfolded text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mimedocs {

// The first word of a field value, up to the first ";" or white space, leading blanks
// skipped: the type of "text/plain ; charset=x" is "text/plain".
std::string_view FieldToken(std::string_view value);

struct ParameterValue {
    std::string text;
    // An RFC 2231 value: its sections joined, percent-escapes decoded and the text converted
    // from its charset to UTF-8 (an unknown charset keeps the bytes). Otherwise the value as
    // written, quotes and backslash escapes removed.
    bool extended = false;
};

// The parameters after the first ";" of a field value. Names match in any case; spaces and
// tabs may stand around "=" and ";". A value is a quoted string, or a token that ends at
// ";", white space or the end. Each look-up reads the list anew, keeping only what matches
// its name, so that nothing is stored for the parameters never asked for.
class FieldParameters {
public:
    explicit FieldParameters(std::string_view value) : value_(value) {}

    // The value of parameter `name` (ASCII letters only, matched in any case). Its RFC 2231 forms
    // (name*=charset'lang'%XX, or the sections name*0, name*1*, ... joined in order) win over a
    // plain name=value; of several plain ones the first counts.
    std::optional<ParameterValue> Find(std::string_view name) const;

private:
    static constexpr std::uint32_t kNoSection = UINT32_MAX;

    struct Parameter {
        std::string_view name;  // without the "*" marks and the section number
        std::string_view raw;   // as written, quotes included
        std::uint32_t section = kNoSection;
        bool encoded = false;  // a "*" ends the name: charset'lang'%XX or %XX
    };

    // Calls `take` for each parameter of the list, in order.
    template <class Take>
    void ForEach(Take&& take) const;

    std::string_view value_;
};

}  // namespace mimedocs
