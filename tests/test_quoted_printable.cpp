#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Files.h"
#include "decoders/QuotedPrintable.h"
#include "parse/DecodeBody.h"
#include "parse/PlainText.h"
#include "Encoders.h"
#include "TransferCases.h"

using namespace mimedocs;
using namespace std::string_literals;
using testsupport::AllByteValues;
using testsupport::Case;
using testsupport::RandomBytes;
using testsupport::Visible;

TEST(QuotedPrintable, Cases)
{
    const std::vector<Case> cases = {
        // every hard line ends in CR LF, whatever its length and last characters
        {"", "\r\n"},
        {"a", "a\r\n"},
        {"ab", "ab\r\n"},
        {"abc", "abc\r\n"},
        {"a=41", "aA\r\n"},
        {"=41", "A\r\n"},
        {"x=\t", "x=\t\r\n"},
        // escapes: either case, any byte value, 0 included
        {"=3D", "=\r\n"},
        {"=3d", "=\r\n"},
        {"=00", "\0\r\n"s},
        {"a=00b", "a\0b\r\n"s},
        {"=0D=0A", "\r\n\r\n"},
        {"=ff=FE=Fe", "\xff\xfe\xfe\r\n"},
        {"=41=42=43", "ABC\r\n"},
        {"caf=C3=A9 cr=E8me", "caf\xc3\xa9 cr\xe8me\r\n"},
        // an "=" without two hexadecimal digits stands for itself
        {"==41", "=A\r\n"},
        {"a==3D", "a==\r\n"},
        {"=4", "=4\r\n"},
        {"abc=4", "abc=4\r\n"},
        {"=G1", "=G1\r\n"},
        {"=4g", "=4g\r\n"},
        {"=  x", "=  x\r\n"},
        {"= 41", "= 41\r\n"},
        {"1+1=2", "1+1=2\r\n"},
        {"=\x80\x80", "=\x80\x80\r\n"},
        {"a=\0\0b"s, "a=\0\0b\r\n"s},
        // soft line break: the last "=" goes before escapes are read
        {"=", ""},
        {"abc=", "abc"},
        {"abc==", "abc="},
        {"===", "=="},
        {"=41=", "A"},
        {"x=3D=3D=", "x=="},
        {"ab=4=", "ab=4"},
        {"=0=", "=0"},
        // underscores are plain text in bodies
        {"a_b", "a_b\r\n"},
        {"_", "_\r\n"},
        {"=5F", "_\r\n"},
        {"__=", "__"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Visible(DecodeQuotedPrintable(c.input)), Visible(c.expected))
            << "line: " << Visible(c.input);
}

// A line is read 16 or 32 bytes a step: an escape, or an "=" that is not one, decodes the
// same wherever it falls in a step, across two steps, or in the tail after the last one.
TEST(QuotedPrintable, EscapesAtEveryPositionOfAStep)
{
    const std::vector<Case> pieces = {
        {"=41", "A"},
        {"=3d", "="},
        {"==41", "=A"},
        {"=G1", "=G1"},
        {"=4x", "=4x"},
        {"=", "="},
        {"=C3=A9=C3=A8", "\xc3\xa9\xc3\xa8"},
        {"d=C3=A9j=C3=A0 =3D =4", "d\xc3\xa9j\xc3\xa0 = =4"},
    };
    for (const auto& piece : pieces) {
        for (std::size_t at = 0; at <= 70; ++at) {
            const std::string x(at, 'x');
            const std::string y(70 - at, 'y');
            EXPECT_EQ(Visible(DecodeQuotedPrintable(x + piece.input + y + ".")),
                      Visible(x + piece.expected + y + ".\r\n"))
                << "line: " << x + piece.input + y + ".";
        }
    }
}

// Lines dense with escapes, digits of both cases, "=" that are not escapes and soft breaks,
// at every length around the steps: the same as the rule read one character at a time.
TEST(QuotedPrintable, DenseLinesDecodeAsTheRuleReadsThem)
{
    auto byRule = [](std::string_view line) {
        const bool soft = !line.empty() && line.back() == '=';
        if (soft)
            line.remove_suffix(1);
        std::string out;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const bool escape = line[i] == '=' && i + 2 < line.size() &&
                                std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                                std::isxdigit(static_cast<unsigned char>(line[i + 2]));
            if (!escape) {
                out += line[i];
                continue;
            }
            out += static_cast<char>(std::stoi(std::string(line.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        }
        return soft ? out : out + "\r\n";
    };
    static const std::string_view pool[] = {
        "=C3", "=a9", "=3D", "=",  "==",     "=4",    "=G1", "=f",
        "x",   "ab",  " ",   "\t", "=0D=0A", "=\x80", "1"};
    std::mt19937 random(9);
    for (int round = 0; round < 4000; ++round) {
        std::string line;
        const std::size_t length = random() % 120;
        while (line.size() < length)
            line += pool[random() % std::size(pool)];
        ASSERT_EQ(Visible(DecodeQuotedPrintable(line)), Visible(byRule(line))) << Visible(line);
    }
}

// Lines split from a text whose every line ends in CR LF are decoded as one stream: soft line
// breaks, escapes, "=" that are not escapes and line ends at every position of a step and
// across steps, and a last line with and without its own line end and soft break, give what
// the lines give one at a time.
TEST(QuotedPrintable, LinesOfACrLfTextDecodeAsTheirLines)
{
    static const std::string_view pool[] = {"=C3=A9", "=\r\n", "==\r\n", "=4\r\n", "=3D",    "=",
                                            "=G",     "x",     "\r\n",   "ab =",   "=0d=0A", " "};
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t length = 2 + random() % 300;
        while (text.size() < length)
            text += pool[random() % std::size(pool)];
        text += round % 3 == 0 ? "" : round % 3 == 1 ? "\r\n" : "last=";
        const LineTable table = SplitLines(text);
        const Lines lines = table.Of(text.data());
        std::string expected;
        for (const std::string_view line : lines)
            DecodeAppend<QuotedPrintableCodec>(line, expected);
        std::string out;
        StringSink sink(out);
        DecodeBody(encQuotedPrintable, lines, sink);
        ASSERT_EQ(Visible(out), Visible(expected)) << Visible(text);
    }
}

// A text decoded in parts on several threads is the text decoded in one pass, wherever the
// parts' edges fall: after a soft break, inside a run of CR LF lines, on a line longer than a
// piece, on empty lines; and in lines that are not one text (views of separate strings).
TEST(QuotedPrintable, TextDecodedInPartsIsTheTextDecodedInOnePass)
{
    static const std::string_view pool[] = {"=C3=A9", "=\r\n", "=3D", "=",   "=G",  "x",
                                            "\r\n",   "ab =",  "\n",  " \t", "=\n", "\r\n\r\n"};
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const std::size_t length = 1000 + random() % 60000;
        while (text.size() < length) {
            if (random() % 500 == 0)
                text += std::string(17000 + random() % 20000, 'y') + "=41\r\n";
            text += pool[random() % std::size(pool)];
        }
        const LineTable table = SplitLines(text);
        const Lines lines = table.Of(text.data());
        const std::vector<std::string> copies(lines.begin(), lines.end());
        const std::vector<std::string_view> views(copies.begin(), copies.end());
        std::string expected;
        StringSink sink(expected);
        DecodeBody(encQuotedPrintable, lines, sink);
        for (const unsigned threads : {2u, 3u, 8u}) {
            for (const Lines& input : {lines, Lines(views)}) {
                const auto block = DecodedInParts(encQuotedPrintable, input, {1, threads});
                ASSERT_NE(block, nullptr);
                ASSERT_EQ(block->All().size(), 1u);
                ASSERT_EQ(Visible(block->All()[0]), Visible(expected)) << round << " " << threads;
            }
        }
    }
    // Soft breaks alone decode to nothing at all.
    const std::vector<std::string_view> breaks(100, "=");
    const auto empty = DecodedInParts(encQuotedPrintable, Lines(breaks), {1, 4});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->All()[0], "");
}

// Not in parts: other encodings, whose lines carry state into the next (base64) or are not
// text; lines too short for two parts; a single line.
TEST(QuotedPrintable, TextsNotDecodedInParts)
{
    const std::vector<std::string_view> lines(1000, "QUJD");
    EXPECT_EQ(DecodedInParts(encBase64, Lines(lines), {1, 4}), nullptr);
    EXPECT_EQ(DecodedInParts(encNone, Lines(lines), {1, 4}), nullptr);
    EXPECT_EQ(DecodedInParts(encQuotedPrintable, Lines(lines), {4000, 4}), nullptr);
    const std::vector<std::string_view> one(1, std::string_view(lines[0]));
    EXPECT_EQ(DecodedInParts(encQuotedPrintable, Lines(one), {1, 4}), nullptr);
}

TEST(QuotedPrintable, LineAppends)
{
    std::string out = "soft ";
    DecodeAppend<QuotedPrintableCodec>("break=", out);
    DecodeAppend<QuotedPrintableCodec>("joins =3D ok", out);
    DecodeAppend<QuotedPrintableCodec>("", out);
    EXPECT_EQ(out, "soft breakjoins = ok\r\n\r\n");
}

// A whole entity's lines appended at once give what its lines give one at a time, whatever
// their lengths: many short lines, and lines longer than the pieces they are decoded in.
TEST(QuotedPrintable, EntityAppendsAsItsLines)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back(i % 3 == 0 ? "caf=C3=A9 =3D " + std::to_string(i) + "="
                                   : "ligne " + std::to_string(i));
    lines.insert(lines.begin() + 1000, std::string(40000, 'x') + "=41");
    lines.insert(lines.begin() + 2000, std::string(16382, 'y'));
    // A line of a soft break alone decodes to nothing: first in the entity, and first in a
    // piece after a line that fills one.
    lines.insert(lines.begin() + 2001, "=");
    lines.insert(lines.begin(), "=");
    const std::vector<std::vector<std::string>> entities = {lines, {"="}, {"=", "="}};
    for (const auto& entity : entities) {
        const std::vector<std::string_view> views(entity.begin(), entity.end());
        std::string expected = "before ";
        for (const auto& line : entity)
            DecodeAppend<QuotedPrintableCodec>(line, expected);
        std::string out = "before ";
        StringSink sink(out);
        DecodeBody(encQuotedPrintable, views, sink);
        EXPECT_EQ(out, expected) << entity.size() << " lines";
    }
}

TEST(QuotedPrintable, RoundTripRandomBytes)
{
    // Encode every byte that is not a safe printable as an escape, hex digits of mixed case,
    // and break into soft lines of at most 76 characters; decoding must give the bytes back.
    const std::string data = RandomBytes(20000, 5) + AllByteValues();
    static const char upper[] = "0123456789ABCDEF";
    static const char lower[] = "0123456789abcdef";
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        std::string piece;
        if (b >= 33 && b <= 126 && b != '=') {
            piece = static_cast<char>(b);
        } else {
            const char* digits = (i % 3 == 0) ? lower : upper;
            piece = {'=', digits[b >> 4], digits[b & 15]};
        }
        if (lines.back().size() + piece.size() > 75) {
            lines.back() += '=';
            lines.emplace_back();
        }
        lines.back() += piece;
    }
    lines.back() += '=';

    std::string out;
    for (const auto& line : lines)
        DecodeAppend<QuotedPrintableCodec>(line, out);
    EXPECT_EQ(out, data);
}
