#include "DisplayText.h"

#include <algorithm>

#include "decoders/Charset.h"

namespace mimedocs {

namespace {

// The control pictures of Unicode's block U+2400, in UTF-8: E2 90 80+c for C0 control c.
void AppendControlPicture(std::string& out, unsigned char c)
{
    out += "\xE2\x90";
    out += static_cast<char>(c == 0x7F ? 0xA1 : 0x80 + c);
}

}  // namespace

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
    std::string scratch;
    std::string_view text = DisplayText(entry, scratch);
    out.reserve(out.size() + text.size());
    // Each search runs once over the text: a position found stays valid until passed.
    constexpr auto npos = std::string_view::npos;
    std::size_t done = 0;
    std::size_t cr = text.find('\r');
    std::size_t zero = text.find('\0');
    for (;;) {
        const std::size_t at = std::min(cr, zero);
        if (at == npos) {
            out.append(text.substr(done));
            return;
        }
        out.append(text.substr(done, at - done));
        if (at == zero) {
            AppendControlPicture(out, 0);
            done = at + 1;
            zero = text.find('\0', done);
        } else {
            out += '\n';
            done = at + (text.substr(at + 1, 1) == "\n" ? 2 : 1);
            cr = text.find('\r', done);
            if (zero < done)
                zero = text.find('\0', done);
        }
    }
}

namespace {

template <class Entries>
std::string JoinedForDisplay(const Entries& entries)
{
    std::size_t total = entries.size();
    for (const std::string_view entry : entries)
        total += entry.size();
    std::string out;
    out.reserve(total);
    bool first = true;
    for (const std::string_view entry : entries) {
        if (!first)
            out += '\n';
        first = false;
        AppendDisplayEntry(out, entry);
    }
    return out;
}

}  // namespace

std::string DisplayLines(Lines entries) { return JoinedForDisplay(entries); }

std::string DisplayLines(const StringList::Entries& entries) { return JoinedForDisplay(entries); }

void AppendPrintableEntry(std::string& out, std::string_view entry, LineEnds lineEnds)
{
    std::string scratch;
    const std::string_view text = DisplayText(entry, scratch);
    const bool body = lineEnds == LineEnds::AsLF;
    out.reserve(out.size() + text.size());
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F && c != 0xC2)
            continue;
        if (c == 0xC2) {
            if (!StartsWithC1Control(text.substr(i)))
                continue;
            out.append(text, plain, i - plain);
            out += "\xEF\xBF\xBD";
            plain = ++i + 1;
            continue;
        }
        if (body && c == '\t')
            continue;
        out.append(text, plain, i - plain);
        if (body && (c == '\r' || c == '\n')) {
            out += '\n';
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            AppendControlPicture(out, c);
        }
        plain = i + 1;
    }
    out.append(text, plain);
}

}  // namespace mimedocs
