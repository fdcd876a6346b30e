/*
 * Turns raw message text into UTF-8 fit to show, falling back to windows-1252 for text that is not
 * valid UTF-8. Both Append functions pass an entry through DisplayText first and then replace
 * bytes in the result: AppendDisplayEntry handles only line ends and zero bytes, while
 * AppendPrintableEntry also replaces control characters and works in pieces. DisplayLines joins
 * whole lists through AppendDisplayEntry.
 */
#include "DisplayText.h"

#include <algorithm>

#include "decoders/Charset.h"

namespace mimedocs {

namespace {

// The control pictures of Unicode's block U+2400, in UTF-8: E2 90 80+c for C0 control c.
void AppendControlPicture(std::string& out, unsigned char c)
{
    // Holds only for c below 0x20 or equal to 0x7F: 0x1B gives E2 90 9B (U+241B), and 0x7F gives
    // U+2421.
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

// The result views either `text` or `scratch`, so both must outlive it; `scratch` is written only
// when the text is converted.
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
        // npos is the largest value, so the minimum is the nearer find, and npos only when both
        // searches have run out.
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
            // With the CR as last byte, substr starts at the text's end, which is allowed and
            // gives an empty view.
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
        // A flag rather than a test for empty output, so that an empty first entry keeps its line:
        // "" and "a" give "\na".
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

void AppendPrintableEntry(std::string& out, std::string_view entry, LineEnds lineEnds,
                          const std::function<void()>& written)
{
    constexpr std::size_t kPiece = 64 << 10;
    std::string scratch;
    const std::string_view text = DisplayText(entry, scratch);
    const bool body = lineEnds == LineEnds::AsLF;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (p != end) {
        // Pieces are cut by bytes, so `out` may end inside a multibyte character when `written`
        // runs.
        const char* const pieceEnd = p + std::min<std::size_t>(end - p, kPiece);
        out.reserve(out.size() + static_cast<std::size_t>(pieceEnd - p) + 8);
        // A stop on the piece's last byte may take the byte after it with it.
        while (p < pieceEnd) {
            const char* const stop = NextPrintStop<false>(p, pieceEnd);
            out.append(p, static_cast<std::size_t>(stop - p));
            p = stop;
            if (p == pieceEnd)
                break;
            const auto c = static_cast<unsigned char>(*p++);
            if (c == 0xC2) {
                // The view reaches to the end of the text, not of the piece, so a C2 on a piece's
                // last byte is still judged with its second byte.
                if (!StartsWithC1Control({p - 1, static_cast<std::size_t>(end - p + 1)})) {
                    out += static_cast<char>(c);
                    continue;
                }
                out += "\xEF\xBF\xBD";
                ++p;
            } else if (body && c == '\t') {
                out += '\t';
            } else if (body && (c == '\r' || c == '\n')) {
                out += '\n';
                // Compared with `end` for the same reason: a CR LF split between two pieces still
                // gives one line feed.
                if (c == '\r' && p != end && *p == '\n')
                    ++p;
            } else {
                // Outside body text, tab, CR and LF land here too, which keeps a field on one
                // line.
                AppendControlPicture(out, c);
            }
        }
        if (written)
            written();
    }
}

}  // namespace mimedocs
