#include "parse/EntityParser.h"

namespace mimedocs {

namespace {

enum class Delimiter { None, Open, Close };

// `boundary` is the delimiter line, "--" included; empty when the entity has no boundary
// parameter, so that empty lines and "--" lines delimit.
Delimiter DelimiterKind(std::string_view line, std::string_view boundary)
{
    // Most body lines fail on their first character, before any comparison.
    if (!boundary.empty() && (line.empty() || line.front() != boundary.front()))
        return Delimiter::None;
    const bool named = boundary.size() > 2;
    auto kind = [boundary, named](std::string_view text) {
        if (!text.starts_with(boundary))
            return Delimiter::None;
        const auto rest = text.substr(boundary.size());
        if (rest.empty())
            return Delimiter::Open;
        // RFC 2046 5.1.1: the boundary need only appear whole at the start of the line, so
        // text after a closing delimiter does not hide it.
        if (named ? rest.starts_with("--") : rest == "--")
            return Delimiter::Close;
        return Delimiter::None;
    };
    const Delimiter exact = kind(line);
    if (exact != Delimiter::None)
        return exact;
    // RFC 2046 5.1.1 allows white space after a delimiter.
    const auto end = line.find_last_not_of(" \t");
    const auto trimmed = line.substr(0, end == std::string_view::npos ? 0 : end + 1);
    return trimmed.size() == line.size() ? Delimiter::None : kind(trimmed);
}

}  // namespace

// Splits a multipart body at its delimiter lines. The lines before the first delimiter (the
// preamble) are an entity without header lines, that is plain text; a part without a
// Content-Type is of `partType`; the epilogue after the closing delimiter is dropped. A
// part's header lines run from a delimiter to the first empty line, its body from there to
// the next delimiter, so both are runs of the body's own lines. False when no line delimits.
bool EntityParser::ParseMultipart(std::string_view boundary, const Lines& lines, int multipartDepth,
                                  std::string_view partType)
{
    // A copy of its own, which the parts parsed meanwhile cannot be taken to change: how its
    // lines are read stays where the loop keeps it.
    const Lines bodyLines = lines;
    bool bodyMode = true;
    std::size_t headStart = 0, headEnd = 0;  // part header lines [headStart, headEnd)
    std::size_t partStart = 0;               // part body lines [partStart, current line)
    bool sawDelimiter = false;
    bool lastWasClosing = false;

    for (std::size_t i = 0; i < bodyLines.size(); ++i) {
        std::string_view line;
        if (bodyMode && !boundary.empty()) {
            // Most body lines fail on their first character.
            i = bodyLines.FindStarting(i, boundary.front());
            if (i == bodyLines.size())
                break;
            line = bodyLines[i];
        } else {
            line = bodyLines[i];
        }
        if (bodyMode) {
            const Delimiter kind = DelimiterKind(line, boundary);
            if (kind == Delimiter::None)
                continue;
            if (probing_ && plainTextFound_)
                return true;
            if (sawDelimiter || !probing_)
                ParseEntity(bodyLines.subspan(headStart, headEnd - headStart),
                            bodyLines.subspan(partStart, i - partStart), multipartDepth,
                            sawDelimiter ? partType : "TEXT/PLAIN");
            headStart = headEnd = i + 1;
            bodyMode = false;
            sawDelimiter = true;
            lastWasClosing = kind == Delimiter::Close;
        } else if (line.empty()) {
            partStart = i + 1;
            bodyMode = true;
        } else {
            headEnd = i + 1;
        }
    }
    // A message cut short after a part's delimiter still shows that last part, also when it
    // ends among the part's header lines (with an empty body then).
    if (sawDelimiter && !lastWasClosing)
        ParseEntity(bodyLines.subspan(headStart, headEnd - headStart),
                    bodyMode ? bodyLines.subspan(partStart) : Lines(), multipartDepth, partType);
    return sawDelimiter;
}

}  // namespace mimedocs
