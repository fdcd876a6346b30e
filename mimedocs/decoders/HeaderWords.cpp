#include "decoders/HeaderWords.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "classlib/Ascii.h"
#include "decoders/Base64.h"
#include "decoders/Charset.h"
#include "decoders/IcuStream.h"
#include "decoders/QuotedPrintable.h"

namespace mimedocs {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The charset of a word, without an RFC 2231 language tag ("UTF-8*en"). An encoded word holds
// no white space (RFC 2047 2), so a charset with a blank in it makes no word, although a
// parameter's label may have its blanks dropped.
Charset WordCharset(std::string_view name)
{
    if (std::any_of(name.begin(), name.end(), IsAsciiWhiteSpace))
        return {};
    return ResolveCharset(name.substr(0, name.find('*')));
}

struct EncodedWord {
    std::string_view charset;
    char letter;            // upper-cased
    std::string_view text;  // the encoded text between "?X?" and "?="
    std::size_t end;        // just past the closing "?="
};

// Finds "?=" from a position on. Callers ask with rising positions, so the last answer is
// kept: a text of many unclosed words is then searched once, not once per word.
class CloseFinder {
public:
    explicit CloseFinder(std::string_view text) : text_(text) {}

    std::size_t From(std::size_t pos)
    {
        if (!searched_ || pos < from_ || (found_ != npos && pos > found_)) {
            from_ = pos;
            found_ = text_.find("?=", pos);
            searched_ = true;
        }
        return found_;
    }

private:
    std::string_view text_;
    bool searched_ = false;
    std::size_t from_ = 0;
    std::size_t found_ = npos;
};

// Reads the word whose "=?" stands at `start`. Without a "?X?" after the charset there is
// no word, and nullopt is returned; one with no "?=" after its encoded text has no end and
// gets end npos. The encoded text runs to the next "?=" wherever it stands, so a word not
// closed on its own takes the words after it along.
std::optional<EncodedWord> ReadWord(std::string_view s, std::size_t start, CloseFinder& close)
{
    const std::size_t charsetStart = start + 2;
    const std::size_t q = s.find('?', charsetStart);
    if (q == npos || q + 2 >= s.size() || s[q + 2] != '?')
        return std::nullopt;
    const std::size_t textStart = q + 3;
    const std::size_t r = close.From(textStart);
    EncodedWord word{s.substr(charsetStart, q - charsetStart), UpperAscii(s[q + 1]), {}, npos};
    if (r != npos) {
        word.text = s.substr(textStart, r - textStart);
        word.end = r + 2;
    }
    return word;
}

// The bytes a word's encoded text stands for.
std::string WordBytes(const EncodedWord& word)
{
    if (word.letter == 'B')
        return DecodeBase64(word.text);
    // RFC 2047 4.2: "_" stands for a space, while "=5F" still gives "_"; the trailing "=" is
    // a soft line break, so no line break is added.
    std::string text(word.text);
    for (char& ch : text)
        if (ch == '_')
            ch = ' ';
    text += '=';
    return DecodeQuotedPrintable(text);
}

// True when two charsets convert bytes alike, whatever their labels.
bool SameConversion(const Charset& a, const Charset& b)
{
    return a.kind == b.kind && a.table == b.table && a.icuName == b.icuName &&
           a.windows1252 == b.windows1252;
}

// The bytes of a run of words as UTF-8. A run declared UTF-8 has its invalid bytes replaced
// by U+FFFD: a field of several words is shown whole by the display rule, and one broken
// word must not turn the correct words around it into Windows-1252.
std::string ConvertRun(std::string_view bytes, const Charset& charset)
{
    if (charset.kind == Charset::Kind::Utf7)
        return DecodeUTF7(bytes);
    if (charset.kind == Charset::Kind::Utf8 && !IsUtf8(bytes)) {
        std::string out;
        DecodeIcuAppend(bytes, "UTF-8", out);
        return out;
    }
    return DecodeCharset(bytes, charset);
}

}  // namespace

std::string DecodeHeaderWords(std::string_view text)
{
    std::string out;
    CloseFinder close(text);
    std::size_t copied = 0;     // text before this is in `out` or `run`
    bool afterDecoded = false;  // `copied` stands just past a decoded word
    // Adjacent words of one charset are converted as one run of bytes: mailers split a
    // character across two words, although RFC 2047 5 forbids it.
    std::string run;
    Charset runCharset;
    std::size_t search = 0;
    std::size_t start;
    while ((start = text.find("=?", search)) != npos) {
        const std::optional<EncodedWord> word = ReadWord(text, start, close);
        if (!word || word->end == npos) {
            search = start + 2;
            continue;
        }
        const Charset charset =
            word->letter == 'B' || word->letter == 'Q' ? WordCharset(word->charset) : Charset{};
        if (!charset.Known()) {
            search = word->end;
            continue;
        }
        // RFC 2047 6.2: white space between two adjacent encoded words is not displayed.
        const std::string_view gap = text.substr(copied, start - copied);
        const bool adjacent = afterDecoded && IsAllWhiteSpace(gap);
        if (!adjacent || !SameConversion(charset, runCharset)) {
            out += ConvertRun(run, runCharset);
            run.clear();
            if (!adjacent)
                out += gap;
            runCharset = charset;
        }
        run += WordBytes(*word);
        copied = search = word->end;
        afterDecoded = true;
    }
    out += ConvertRun(run, runCharset);
    out += text.substr(copied);
    return out;
}

std::string DecodeUTF7(std::string_view text)
{
    std::string out;
    DecodeIcuAppend(text, "UTF-7", out);
    return out;
}

}  // namespace mimedocs
