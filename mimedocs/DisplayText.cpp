#include "DisplayText.h"


namespace mimedocs {

namespace {

// Code points of bytes 0x80..0x9F (WHATWG index-windows-1252); 0xA0..0xFF are Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kWindows1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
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
    for (;;) {
        const auto cr = text.find('\r');
        if (cr == std::string_view::npos) {
            out.append(text);
            return;
        }
        out.append(text.substr(0, cr));
        out += '\n';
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
