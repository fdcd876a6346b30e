/*
 * Turns a message's 8-bit text into UTF-8 for showing: text that is already UTF-8 passes through,
 * anything else is read as windows-1252, and the entry functions apply that choice before they
 * unify line ends.
 */
#include "DisplayText.h"

namespace mimedocs {

std::string Windows1252ToUtf8(std::string_view text)
{
    // The charset decoder's windows-1252 is WHATWG's, the five unassigned bytes included.
    static const Charset windows1252 = ResolveCharset("windows-1252");
    std::string out;
    DecodeCharsetAppend(text, windows1252, out);
    return out;
}

std::string_view DisplayText(std::string_view text, std::string& scratch)
{
    if (IsUtf8(text))
        return text;
    scratch = Windows1252ToUtf8(text);
    return scratch;
}

std::string DisplayText(std::string_view text)
{
    std::string scratch;
    return std::string(DisplayText(text, scratch));
}

void AppendDisplayEntry(std::string& out, std::string_view entry)
{
    // `text` may be a view into `scratch`, so `scratch` has to outlive the loop.
    std::string scratch;
    std::string_view text = DisplayText(entry, scratch);
    out.reserve(out.size() + text.size());
    for (;;) {
        const auto cr = text.find('\r');
        if (cr == std::string_view::npos) {
            out.append(text);
            return;
        }
        out.append(text.substr(0, cr));
        out += '\n';
        // For "a\r\nb" `cr` is 1 and three bytes go, leaving "b"; after a CR in last place the
        // inner substr is empty, not out of range.
        text.remove_prefix(cr + (text.substr(cr + 1, 1) == "\n" ? 2 : 1));
    }
}

std::string DisplayLines(Lines entries)
{
    std::string out;
    out.reserve(TotalSize(entries) + entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += '\n';
        AppendDisplayEntry(out, entries[i]);
    }
    return out;
}

}  // namespace mimedocs
