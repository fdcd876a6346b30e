#include "decoders/HeaderWords.h"

#include <cstddef>
#include <optional>

#include "classlib/Ascii.h"
#include "decoders/Base64.h"
#include "decoders/Charset.h"
#include "decoders/QuotedPrintable.h"

namespace mimedocs {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The charset of a word, without an RFC 2231 language tag ("UTF-8*en").
Charset WordCharset(std::string_view name)
{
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

std::string DecodeWordText(const EncodedWord& word, const Charset& charset)
{
    std::string bytes;
    if (word.letter == 'B') {
        bytes = DecodeBase64(word.text);
    } else {
        // RFC 2047 4.2: "_" stands for a space, while "=5F" still gives "_"; the trailing
        // "=" is a soft line break, so no line break is added.
        std::string text(word.text);
        for (char& ch : text)
            if (ch == '_')
                ch = ' ';
        text += '=';
        bytes = DecodeQuotedPrintable(text);
    }
    return charset.kind == Charset::Kind::Utf7 ? DecodeUTF7(bytes) : DecodeCharset(bytes, charset);
}

}  // namespace

std::string DecodeHeaderWords(std::string_view text)
{
    std::string out;
    CloseFinder close(text);
    std::size_t copied = 0;     // text before this is in `out`
    bool afterDecoded = false;  // `copied` stands just past a decoded word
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
        if (!(afterDecoded && IsAllWhiteSpace(gap)))
            out += gap;
        out += DecodeWordText(*word, charset);
        copied = search = word->end;
        afterDecoded = true;
    }
    out += text.substr(copied);
    return out;
}

std::string DecodeUTF7(std::string_view text)
{
    if (text == "+-")
        return "+";
    std::string out;
    std::size_t plus = text.find('+');
    // A "+" that is the last character is kept as it stands.
    while (plus != npos && plus + 1 < text.size()) {
        out += text.substr(0, plus);
        text.remove_prefix(plus + 1);
        // The base64 run ends at "-" or at the end of the text only.
        const std::size_t dash = text.find('-');
        if (dash == npos) {
            out += NarrowUTF16(DecodeBase64(text));
            text = {};
        } else if (dash == 0) {
            out += '+';
            text.remove_prefix(1);
        } else {
            out += NarrowUTF16(DecodeBase64(text.substr(0, dash)));
            text.remove_prefix(dash + 1);
        }
        plus = text.find('+');
    }
    out += text;
    return out;
}

std::string NarrowUTF16(std::string_view bytes)
{
    static const Charset utf16 = ResolveCharset("utf-16be");
    std::string out;
    DecodeCharsetAppend(bytes.substr(0, bytes.size() / 2 * 2), utf16, out);
    return out;
}

}  // namespace mimedocs
