// The display rule: how the 8-bit texts of a message are shown, by the viewer and by
// mimedump alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayText.h"

using namespace mimedocs;

namespace {

struct TextCase {
    std::string given;
    std::string shown;
};

}  // namespace

TEST(DisplayText, ValidUtf8StaysAsItIs)
{
    const std::vector<std::string> valid = {
        "",
        "plain ASCII with\ttab and \x1b escape",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa7",
        "\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
        // A byte-order mark at the start is part of the text.
        "\xef\xbb\xbfhi",
        // A sequence across the eight-byte steps of the ASCII scan.
        "1234567\xc3\xa9"
        "89",
    };
    for (const auto& text : valid) {
        EXPECT_TRUE(IsUtf8(text)) << text;
        EXPECT_EQ(DisplayText(text), text);
    }
}

TEST(DisplayText, AnythingElseIsReadAsWindows1252)
{
    const std::vector<TextCase> cases = {
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x80", "\xe2\x82\xac"},
        {"\x9f", "\xc5\xb8"},
        {"\x8a\x8c\x92\x99", "\xc5\xa0\xc5\x92\xe2\x80\x99\xe2\x84\xa2"},
        {"\xa0\xff", "\xc2\xa0\xc3\xbf"},
        // The five unassigned bytes become the C1 controls of the same value.
        {"\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
        // One bad sequence makes the whole text 8-bit: the valid "é" before it is read
        // as two characters.
        {"\xc3\xa9\xff", "\xc3\x83\xc2\xa9\xc3\xbf"},
        // Overlong forms, surrogates, code points above U+10FFFF, stray and missing
        // continuation bytes are not UTF-8.
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"\xe0\x80\xaf", "\xc3\xa0\xe2\x82\xac\xc2\xaf"},
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
        {"\xf5\x80\x80\x80", "\xc3\xb5\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
        {"abc\xc3", "abc\xc3\x83"},
        {"\xe2\x82", "\xc3\xa2\xe2\x80\x9a"},
        {"\x80"
         "abc",
         "\xe2\x82\xac"
         "abc"},
        // A zero byte is text like any other, and a byte-order mark is no marker.
        {std::string("a\0\xe9", 3), std::string("a\0\xc3\xa9", 4)},
        {"\xef\xbb\xbf\xe9", "\xc3\xaf\xc2\xbb\xc2\xbf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(IsUtf8(c.given)) << c.given;
        EXPECT_EQ(DisplayText(c.given), c.shown) << c.given;
    }
}

TEST(DisplayText, FindsABadByteAnywhereInALongText)
{
    for (std::size_t at = 0; at < 40; ++at) {
        std::string text(40, 'a');
        text[at] = '\xe9';
        EXPECT_FALSE(IsUtf8(text)) << at;
    }
}

TEST(DisplayText, LineEndsInsideAnEntryBecomeOneLineFeedEach)
{
    // Each entry is shown on its own: a Latin-1 entry beside a UTF-8 one.
    const std::vector<std::string_view> entries = {"r\xE9sum\xE9",   "caf\xC3\xA9", "",
                                                   "one\r\ntwo\r\n", "cr\ronly",    "lf\nonly",
                                                   "\r\r\n\n",       "end\r"};
    EXPECT_EQ(DisplayLines(entries),
              "r\xC3\xA9sum\xC3\xA9\ncaf\xC3\xA9\n\none\ntwo\n\ncr\nonly\nlf\nonly\n\n\n\n\nend\n");
    EXPECT_EQ(DisplayLines({}), "");
}

TEST(DisplayText, ZeroBytesShowAsTheirPictureInTheWindow)
{
    // The window's controls would end a text at a zero byte: it shows as U+2400, wherever it
    // stands beside line ends, in UTF-8 and in Latin-1 text.
    struct Case {
        std::string entry, shown;
    };
    const std::vector<Case> cases = {
        {std::string("a\0b", 3), "a\u2400b"},
        {std::string("\0", 1), "\u2400"},
        {std::string("\0\0\r\n\0", 5), "\u2400\u2400\n\u2400"},
        {std::string("\r\0\r", 3), "\n\u2400\n"},
        {std::string("caf\xE9\0\r\nx", 8), "caf\xC3\xA9\u2400\nx"},
        {"no zero\rbyte", "no zero\nbyte"},
    };
    for (const Case& c : cases) {
        std::string out = "kept:";
        AppendDisplayEntry(out, c.entry);
        EXPECT_EQ(out, "kept:" + c.shown) << testing::PrintToString(c.entry);
    }
}

TEST(DisplayText, PrintedTextShowsControlCharactersAsPictures)
{
    struct PrintCase {
        std::string given;
        std::string body;        // LineEnds::AsLF
        std::string singleLine;  // LineEnds::Pictured
    };
    const std::vector<PrintCase> cases = {
        {"plain caf\xc3\xa9", "plain caf\xc3\xa9", "plain caf\xc3\xa9"},
        // NUL and the other C0 controls become U+2400-U+241F, DEL U+2421.
        {std::string("\0\x01\x07\x1b[2J\x1f\x7f", 9),
         "\xe2\x90\x80\xe2\x90\x81\xe2\x90\x87\xe2\x90\x9b[2J\xe2\x90\x9f\xe2\x90\xa1",
         "\xe2\x90\x80\xe2\x90\x81\xe2\x90\x87\xe2\x90\x9b[2J\xe2\x90\x9f\xe2\x90\xa1"},
        // Tab and line ends: kept (one LF each) in body text, pictures in a single line.
        {"a\tb\r\nc\rd\ne", "a\tb\nc\nd\ne",
         "a\xe2\x90\x89"
         "b\xe2\x90\x8d\xe2\x90\x8a"
         "c\xe2\x90\x8d"
         "d\xe2\x90\x8a"
         "e"},
        // C1 controls (a CSI, NEL) become U+FFFD; U+00A0 and U+0100 after them stay.
        {"\xc2\x9b"
         "31m \xc2\x85\xc2\xa0\xc4\x80",
         "\xef\xbf\xbd"
         "31m \xef\xbf\xbd\xc2\xa0\xc4\x80",
         "\xef\xbf\xbd"
         "31m \xef\xbf\xbd\xc2\xa0\xc4\x80"},
        // Read as windows-1252, an unassigned byte is a C1 control as well.
        {"caf\xe9\x81\x1b", "caf\xc3\xa9\xef\xbf\xbd\xe2\x90\x9b",
         "caf\xc3\xa9\xef\xbf\xbd\xe2\x90\x9b"},
        {"end\r", "end\n", "end\xe2\x90\x8d"},
    };
    for (const auto& c : cases) {
        std::string body = "[", singleLine = "[";
        AppendPrintableEntry(body, c.given, LineEnds::AsLF);
        AppendPrintableEntry(singleLine, c.given, LineEnds::Pictured);
        EXPECT_EQ(body, "[" + c.body) << c.given;
        EXPECT_EQ(singleLine, "[" + c.singleLine) << c.given;
    }
}

// The scan sixteen bytes a step finds a stop wherever it falls in a step; a long entry handed
// out a piece at a time gives the same text, also where a CR LF or a C1 control lies across
// the edge of two pieces.
TEST(DisplayText, PrintableStopsAtEveryPositionAndAcrossPieces)
{
    struct Stop {
        std::string given, body;
    };
    const std::vector<Stop> stops = {{"\x1b", "\xe2\x90\x9b"},
                                     {"\r\n", "\n"},
                                     {"\r", "\n"},
                                     {"\x7f", "\xe2\x90\xa1"},
                                     {"\xc2\x85", "\xef\xbf\xbd"},
                                     {"\xc2\xa0", "\xc2\xa0"},
                                     {"\t", "\t"},
                                     {std::string(1, '\0'), "\xe2\x90\x80"}};
    for (const Stop& stop : stops)
        for (std::size_t at = 0; at <= 40; ++at) {
            std::string out;
            AppendPrintableEntry(out, std::string(at, 'a') + stop.given + std::string(40, 'b'),
                                 LineEnds::AsLF);
            EXPECT_EQ(out, std::string(at, 'a') + stop.body + std::string(40, 'b')) << at;
        }

    std::string text(200000, 'x');
    text.replace(65535, 2, "\r\n");
    text.replace(131071, 2, "\xc2\x85");
    text.replace(150000, 1, "\x1b");
    std::string whole;
    AppendPrintableEntry(whole, text, LineEnds::AsLF);
    std::string handedOut, buffer;
    int pieces = 0;
    AppendPrintableEntry(buffer, text, LineEnds::AsLF, [&] {
        ++pieces;
        handedOut += buffer;
        buffer.clear();
    });
    EXPECT_EQ(handedOut + buffer, whole);
    EXPECT_GE(pieces, 3);
    EXPECT_EQ(whole.size(), text.size() - 1 + 1 + 2);  // CR LF to LF, C1 and ESC to 3 bytes each
}
