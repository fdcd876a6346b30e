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
