#include "Json.h"

#include "decoders/TextShape.h"

namespace mimedump {

namespace {

void AppendEscapedControl(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8)
{
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == 0xC2 && mimedocs::StartsWithC1Control(utf8.substr(i));
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F && !c1)
            continue;
        out.append(utf8, plain, i - plain);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c1) {
            AppendEscapedControl(out, static_cast<unsigned char>(utf8[++i]));
        } else {
            AppendEscapedControl(out, c);
        }
        plain = i + 1;
    }
    out.append(utf8, plain);
    out += '"';
}

}  // namespace mimedump
