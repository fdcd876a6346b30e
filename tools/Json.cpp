#include "Json.h"

#include <algorithm>
#include <cstddef>

#include "DisplayText.h"
#include "decoders/TextShape.h"

namespace mimedump {

namespace {

constexpr std::size_t kPiece = 64 << 10;

// The bytes that cannot stand as they are in a JSON string (C0 controls, the quote, the
// backslash, DEL), and 0xC2, which begins the two-byte form of a C1 control; `end` when there
// is none.
const char* NextStop(const char* from, const char* const end)
{
    return mimedocs::NextPrintStop<true>(from, end);
}

void AppendEscapedControl(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// Writes the stop byte at `at` as JSON and returns the byte after what it wrote.
const char* AppendStop(std::string& out, const char* at, const char* const end)
{
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\r') {
        // A CR LF, the line end of nearly every line of a text, is one stop.
        if (end - at >= 2 && at[1] == '\n') {
            out.append("\\r\\n", 4);
            return at + 2;
        }
        out += "\\r";
    } else if (c == '\n') {
        out += "\\n";
    } else if (c == 0xC2) {
        if (!mimedocs::StartsWithC1Control({at, static_cast<std::size_t>(end - at)})) {
            out += static_cast<char>(c);
            return at + 1;
        }
        AppendEscapedControl(out, static_cast<unsigned char>(*++at));
    } else {
        AppendEscapedControl(out, c);
    }
    return at + 1;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8, const std::function<void()>& written)
{
    out += '"';
    const char* text = utf8.data();
    const char* const end = text + utf8.size();
    while (text != end) {
        const char* const pieceEnd = text + std::min<std::size_t>(end - text, kPiece);
        out.reserve(out.size() + static_cast<std::size_t>(pieceEnd - text) + 1);
        // A C1 control that begins on the piece's last byte ends one past it.
        while (text < pieceEnd) {
            const char* const stop = NextStop(text, pieceEnd);
            out.append(text, static_cast<std::size_t>(stop - text));
            text = stop == pieceEnd ? stop : AppendStop(out, stop, end);
        }
        if (written)
            written();
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view utf8)
{
    AppendJsonString(out, utf8, nullptr);
}

}  // namespace mimedump
