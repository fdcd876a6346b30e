// Header lines as the parser reads them: the header-field scan and the entity parser share
// these rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "classlib/Ascii.h"
#include "decoders/Lines.h"

namespace mimedocs {

inline std::string_view SkipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.substr(i);
}

// RFC 5322 2.2.3: a line that begins with a space or a tab continues the field before it.
inline bool IsContinuationLine(std::string_view line)
{
    return !line.empty() && IsBlank(line.front());
}

// RFC 5322 2.2: a header field begins with its name (printable ASCII but the colon) and a
// colon.
inline bool IsFieldLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && line[i] > ' ' && line[i] < 0x7F && line[i] != ':')
        ++i;
    return i > 0 && i < line.size() && line[i] == ':';
}

// The text of field `upperName` (letters and "-", given in upper case, matched in any case)
// when `line` is that field (RFC 5322 2.2): the name, a colon, then the text after any spaces
// and tabs. nullopt when the line is another field or has no colon after the name.
inline std::optional<std::string_view> FieldText(std::string_view line, std::string_view upperName)
{
    if (line.size() <= upperName.size() || line[upperName.size()] != ':' ||
        !SameLettersAscii(line.substr(0, upperName.size()), upperName))
        return std::nullopt;
    return SkipBlanks(line.substr(upperName.size() + 1));
}

// A field's text with its continuation lines joined on (line breaks dropped, their leading
// white space kept). A field of one line is read in place; only a folded one is copied.
class UnfoldedField {
public:
    UnfoldedField() = default;
    // A field of one line.
    explicit UnfoldedField(std::string_view text) : view_(text) {}
    UnfoldedField(std::string_view text, Lines continuation)
    {
        if (continuation.empty()) {
            view_ = text;
            return;
        }
        joined_ = text;
        for (const std::string_view line : continuation)
            joined_ += line;
        folded_ = true;
    }

    std::string_view Text() const { return folded_ ? std::string_view(joined_) : view_; }

private:
    std::string_view view_;
    std::string joined_;
    bool folded_ = false;
};

}  // namespace mimedocs
