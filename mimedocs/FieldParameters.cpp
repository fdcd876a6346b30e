#include "FieldParameters.h"

#include <algorithm>
#include <array>

#include "HeaderLine.h"
#include "classlib/Ascii.h"
#include "decoders/Charset.h"

namespace mimedocs {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// ";" and white space, which end a token.
constexpr auto kEndsToken = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {';', ' ', '\t', '\r', '\n'})
        table[c] = true;
    return table;
}();

// The end of the comment that opens at `pos` (RFC 5322 3.2.2): comments nest, and a
// backslash quotes the character after it. One never closed runs to the end of the text.
std::size_t CommentEnd(std::string_view text, std::size_t pos)
{
    int depth = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// Skips white space and comments (RFC 2045 5.1 allows both between the parts of a parameter
// list, as RFC 822 does).
std::size_t SkipWhiteSpace(std::string_view text, std::size_t pos)
{
    for (;;) {
        while (pos < text.size() && IsWhiteSpace(text[pos]))
            ++pos;
        if (pos >= text.size() || text[pos] != '(')
            return pos;
        pos = CommentEnd(text, pos);
    }
}

// The end of the quoted string that opens at `pos`: just past its closing quote, or the end
// of the text when it is never closed.
std::size_t QuotedEnd(std::string_view text, std::size_t pos)
{
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

// A value as written without its quotes and backslash escapes (RFC 5322 3.2.4).
std::string Unquote(std::string_view raw)
{
    if (raw.empty() || raw.front() != '"')
        return std::string(raw);
    raw.remove_prefix(1);
    if (raw.find('\\') == npos)
        return std::string(raw.substr(0, raw.find('"')));
    std::string out;
    for (;;) {
        std::size_t i = 0;
        while (i < raw.size() && raw[i] != '\\' && raw[i] != '"')
            ++i;
        out.append(raw.substr(0, i));
        if (i + 1 >= raw.size() || raw[i] == '"')
            return out;
        out += raw[i + 1];
        raw.remove_prefix(i + 2);
    }
}

// RFC 2231 4: "%" and two hexadecimal digits give that byte; a "%" without them stays.
void AppendPercentDecoded(std::string_view text, std::string& out)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
}

// A section number; one too large for 32 bits counts as the largest.
std::uint32_t SectionNumber(std::string_view digits)
{
    std::uint64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value >= UINT32_MAX)
            return UINT32_MAX - 1;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string_view FieldToken(std::string_view value)
{
    value = SkipBlanks(value);
    std::size_t end = 0;
    while (end < value.size() && !kEndsToken[static_cast<unsigned char>(value[end])])
        ++end;
    return value.substr(0, end);
}

template <class Take>
void FieldParameters::ForEach(Take&& take) const
{
    const std::string_view value = value_;
    // One pass over the bytes: find_first_of looks each one up in its set with a call.
    const auto first =
        std::find_if(value.begin(), value.end(), [](char c) { return c == ';' || c == '('; });
    std::size_t pos = first == value.end() ? npos : static_cast<std::size_t>(first - value.begin());
    if (pos != npos)
        pos = value.find(';', SkipWhiteSpace(value, pos));
    while (pos != npos && pos < value.size()) {
        pos = SkipWhiteSpace(value, pos + 1);
        if (pos >= value.size())
            break;
        if (value[pos] == ';')
            continue;
        const std::size_t nameStart = pos;
        while (pos < value.size() && value[pos] != '=' && value[pos] != ';' &&
               !IsWhiteSpace(value[pos]))
            ++pos;
        Parameter parameter;
        std::string_view name = value.substr(nameStart, pos - nameStart);
        pos = SkipWhiteSpace(value, pos);
        if (pos < value.size() && value[pos] == '=') {
            pos = SkipWhiteSpace(value, pos + 1);
            std::size_t end;
            if (pos < value.size() && value[pos] == '"') {
                end = QuotedEnd(value, pos);
            } else {
                end = pos;
                while (end < value.size() && value[end] != ';' && !IsWhiteSpace(value[end]))
                    ++end;
            }
            parameter.raw = value.substr(pos, end - pos);
            pos = end;
            if (name.ends_with('*')) {
                parameter.encoded = true;
                name.remove_suffix(1);
            }
            const std::size_t star = name.rfind('*');
            if (star != npos && star + 1 < name.size() &&
                std::all_of(name.begin() + static_cast<std::ptrdiff_t>(star) + 1, name.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                parameter.section = SectionNumber(name.substr(star + 1));
                name = name.substr(0, star);
            }
            parameter.name = name;
            if (!name.empty())
                take(parameter);
        }
        // Whatever stands between a value and the next ";" belongs to no parameter; a comment
        // there may hold a ";".
        pos = value.find(';', SkipWhiteSpace(value, pos));
    }
}

std::optional<ParameterValue> FieldParameters::Find(std::string_view name) const
{
    // Without a "*" the list holds no RFC 2231 form: the first plain value is the answer.
    if (value_.find('*') == npos) {
        std::optional<ParameterValue> found;
        ForEach([&](const Parameter& p) {
            if (!found && SameLettersAscii(p.name, name))
                found = ParameterValue{Unquote(p.raw), false};
        });
        return found;
    }
    std::vector<Parameter> sections;
    std::optional<Parameter> whole;  // name*=charset'lang'value
    std::optional<Parameter> plain;
    ForEach([&](const Parameter& p) {
        if (!SameLettersAscii(p.name, name))
            return;
        if (p.section != kNoSection)
            sections.push_back(p);
        else if (p.encoded && !whole)
            whole = p;
        else if (!p.encoded && !plain)
            plain = p;
    });
    if (whole) {
        sections.assign(1, *whole);
    } else if (!sections.empty()) {
        // RFC 2231 3: sections are joined in the order of their numbers, wherever they stand;
        // of two with one number the first counts.
        std::stable_sort(
            sections.begin(), sections.end(),
            [](const Parameter& a, const Parameter& b) { return a.section < b.section; });
        sections.erase(std::unique(sections.begin(), sections.end(),
                                   [](const Parameter& a, const Parameter& b) {
                                       return a.section == b.section;
                                   }),
                       sections.end());
    } else if (plain) {
        return ParameterValue{Unquote(plain->raw), false};
    } else {
        return std::nullopt;
    }

    std::string bytes;
    std::string charset;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Parameter& p = sections[i];
        std::string text = Unquote(p.raw);
        if (!p.encoded) {
            bytes += text;
            continue;
        }
        std::string_view encoded = text;
        // Only the first section carries the charset and the language: charset'lang'value.
        if (i == 0) {
            const std::size_t q1 = encoded.find('\'');
            const std::size_t q2 = q1 == npos ? npos : encoded.find('\'', q1 + 1);
            if (q2 != npos) {
                charset = encoded.substr(0, q1);
                encoded.remove_prefix(q2 + 1);
            }
        }
        AppendPercentDecoded(encoded, bytes);
    }
    return ParameterValue{DecodeCharset(bytes, charset), true};
}

}  // namespace mimedocs
