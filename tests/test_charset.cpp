// Charset labels and the conversion of declared text to UTF-8. Expectations are the UTF-8
// texts themselves, written out here, not what ICU happens to give.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/Charset.h"

using namespace mimedocs;
using namespace std::string_literals;

namespace {

struct ConvertCase {
    const char* label;
    std::string bytes;
    std::string expected;  // UTF-8
};

void ExpectDecoded(const std::vector<ConvertCase>& cases)
{
    for (const ConvertCase& c : cases)
        EXPECT_EQ(DecodeCharset(c.bytes, c.label), c.expected) << "label " << c.label;
}

}  // namespace

TEST(ResolveCharset, WhatwgLabelsFirstThenIcuAliases)
{
    using Kind = Charset::Kind;
    struct Case {
        const char* label;
        Kind kind;
        bool windows1252;
    };
    const std::vector<Case> cases = {
        {"us-ascii", Kind::SingleByte, true},
        {"ISO-8859-1", Kind::SingleByte, true},
        {" Latin1\t", Kind::SingleByte, true},
        // Blanks inside a label are dropped, as mailers write them and folding leaves them.
        {"ISO 8859-1", Kind::SingleByte, true},
        {"ISO 8859-5", Kind::SingleByte, false},
        {"ISO-\t8859-2", Kind::SingleByte, false},
        {"utf 8", Kind::Utf8, false},
        {"Shift JIS", Kind::MultiByte, false},  // an ICU alias once compact
        {" \t ", Kind::Unknown, false},
        {"cp1252", Kind::SingleByte, true},
        {"ansi_x3.4-1968", Kind::SingleByte, true},
        {"iso-8859-2", Kind::SingleByte, false},
        {"iso-8859-16", Kind::SingleByte, false},
        {"utf-16", Kind::Utf16, false},
        {"UTF-16BE", Kind::Utf16, false},
        {"KOI8-R", Kind::SingleByte, false},
        {"gb2312", Kind::MultiByte, false},
        {"ks_c_5601-1987", Kind::MultiByte, false},
        {"Shift_JIS", Kind::MultiByte, false},
        {"utf8", Kind::Utf8, false},
        {"UTF-8", Kind::Utf8, false},
        {"x-unicode20utf8", Kind::Utf8, false},
        // Not WHATWG labels, but ICU aliases.
        {"utf-7", Kind::Utf7, false},
        {"cp037", Kind::SingleByte, false},
        {"iso-2022-kr", Kind::MultiByte, false},
        {"windows-65001", Kind::Utf8, false},
        // Neither list; nothing that is not a charset name reaches ICU.
        {"x-unknown", Kind::Unknown, false},
        {"", Kind::Unknown, false},
        {"iso-2022-jp,version=4", Kind::Unknown, false},
        {"../../utf-8", Kind::Unknown, false},
        {"us-ascii-but-far-too-long-to-be-the-name-of-any-charset-that-exists-anywhere",
         Kind::Unknown, false},
    };
    for (const Case& c : cases) {
        const Charset charset = ResolveCharset(c.label);
        EXPECT_EQ(charset.kind, c.kind) << c.label;
        EXPECT_EQ(charset.windows1252, c.windows1252) << c.label;
    }
    EXPECT_EQ(ResolveCharset("utf-8\0x"s).kind, Kind::Unknown) << "a label holding a zero byte";
}

TEST(DecodeCharset, DeclaredTextBecomesUtf8)
{
    ExpectDecoded({
        {"koi8-r", "\xfc\xd4\xcf \xd3\xcf\xcf\xc2\xdd\xc5\xce\xc9\xc5", "Это сообщение"},
        {"koi8-u", "\xf5\xcb\xd2\xc1\xa7\xce\xc1 \xad", "Україна ґ"},
        {"iso-8859-2", "P\xf8\xedli\xb9 \xbelu\xbbou\xe8k\xfd k\xf9\xf2", "Příliš žluťoučký kůň"},
        {"iso-8859-5", "\xb7\xd4\xe0\xd0\xd2\xe1\xe2\xd2\xe3\xd9\xe2\xd5", "Здравствуйте"},
        {"iso-8859-7", "\xc5\xeb\xeb\xe7\xed\xe9\xea\xdc", "Ελληνικά"},
        {"iso-8859-15", "\xa4 \xbduvre", "€ œuvre"},
        // ICU has no converter for Latin-10; its table comes from the published mapping.
        {"iso-8859-16", "Bucure\xbati, Timi\xbaoara \xaa\xde\xa4 \xa5\xb5 \xc3\xe3\xa1\xa2",
         "București, Timișoara ȘȚ€ „” ĂăĄą"},
        {"ISO-8859-16", "\xd5\xf5\xd8\xf8\xbc\xbd\xbe\xff", "ŐőŰűŒœŸÿ"},
        {"windows-1250",
         "\xa3\xf3"
         "d\x9f",
         "Łódź"},
        {"windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0", "Привет, мир"},
        {"windows-1252", "caf\xe9 \x80 \x93quoted\x94", "café € “quoted”"},
        {"iso-8859-1", "caf\xe9 \x80", "café €"},  // read as windows-1252
        // The five bytes Microsoft left unassigned are the C1 controls of their values.
        {"us-ascii", "\x81\x8d\x8f\x90\x9d \x9f\xa0\xff",
         "\u0081\u008d\u008f\u0090\u009d Ÿ\u00a0ÿ"},
        {"gb2312", "\xd6\xd0\xce\xc4\xd3\xca\xbc\xfe", "中文邮件"},
        {"gbk", "\xbc\xf2\xcc\xe5\xd6\xd0\xce\xc4", "简体中文"},
        {"gb18030",
         "\x95"
         "2\x82"
         "6\xd7\xd6",
         "𠀀字"},
        {"big5", "\xa4\xa4\xa4\xe5\xb6l\xa5\xf3", "中文郵件"},
        {"shift_jis", "\x93\xfa\x96{\x8c\xea\x82\xcc\x83\x81\x81[\x83\x8b", "日本語のメール"},
        {"euc-jp", "\xc6\xfc\xcb\xdc\xb8\xec", "日本語"},
        {"iso-2022-jp", "\x1b$BF|K\\8l$N%a!<%k\x1b(B", "日本語のメール"},
        {"euc-kr", "\xc7\xd1\xb1\xb9\xbe\xee \xb8\xde\xc0\xcf", "한국어 메일"},
        {"iso-2022-kr", "\x1b$)C\x0eGQ19>n\x0f", "한국어"},
        {"utf-16",
         "G\0r\0\xfc\0\xdf\0"
         "e\0"s,
         "Grüße"},
        // A byte-order mark of either order chooses the order, and is dropped.
        {"utf-16", "\xfe\xff\0c\0a\0f\0\xe9"s, "café"},
        {"utf-16",
         "\xff\xfe"
         "c\0a\0f\0\xe9\0"s,
         "café"},
        {"UTF-16BE",
         "\xff\xfe"
         "c\0a\0f\0\xe9\0"s,
         "café"},
        {"utf-16le", "\xfe\xff\0c\0a\0f\0\xe9"s, "café"},
        {"utf-16be", "\0c\0a\0f\0\xe9"s, "café"},
        {"utf-16", "c\0\xfe\xff"s, "c\ufffe"},  // only at the start
        {"utf-16", "\xfe\xff"s, ""},
        {"utf-7", "Hi Mom -+Jjo--!", "Hi Mom -☺-!"},
        {"cp037", "\xc8\x85\x93\x93\x96", "Hello"},
        {"x-user-defined", "a\x80\xff", "a\uf780\uf7ff"},
    });
}

// windows-1252 is read through a table of its own, so that most mail needs no ICU converter;
// every byte reads as ICU's converter of that code page (IBM's name for it) reads it.
TEST(DecodeCharset, BuiltInWindows1252IsIcusCodePage)
{
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    ASSERT_EQ(ResolveCharset("ibm-5348_P100-1997").kind, Charset::Kind::SingleByte);
    EXPECT_EQ(DecodeCharset(everyByte, "windows-1252"),
              DecodeCharset(everyByte, "ibm-5348_P100-1997"));
}

TEST(DecodeCharset, BigEndianUtf16Units)
{
    ExpectDecoded({
        {"utf-16be", ""s, ""s},
        {"utf-16be", "\0a\0b"s, "ab"s},
        {"utf-16be", "\x26\x3a\x01\xe9"s, "\u263A\u01E9"s},  // units above U+00FF whole
        {"utf-16be", "\0a\x01\0\0b"s, "a\u0100b"s},          // a zero low byte ends nothing
        {"utf-16be", "\0a\0\0\0b"s, "a\0b"s},                // U+0000 is a zero byte
        {"utf-16be", "\xd8\x3d\xde\x00"s, "\U0001F600"s},    // a surrogate pair
        {"utf-16be", "\xd8\x3d\0a"s, "\uFFFDa"s},            // a high surrogate alone
        {"utf-16be", "\xde\x00"s, "\uFFFD"s},                // a low surrogate alone
    });
}

TEST(DecodeCharset, WholeTextRules)
{
    ExpectDecoded({
        // Mislabelled mail: valid UTF-8 under a windows-1252 label stays UTF-8 ...
        {"iso-8859-1", "caf\xc3\xa9", "café"},
        {"us-ascii", "\xe2\x82\xac 5", "€ 5"},
        // ... but not when one byte spoils it, and never under another label.
        {"iso-8859-1", "\xc3\xa9\xff", "Ã©ÿ"},
        {"koi8-r", "\xc3\xa9", "ц╘"},
        // ASCII stays as it is; bytes of an unknown charset and of UTF-8 too, valid or not.
        {"us-ascii", "plain text", "plain text"},
        {"x-unknown", "caf\xe9", "caf\xe9"},
        {"utf-8", "caf\xe9", "caf\xe9"},
        // Invalid bytes are U+FFFD; windows-1252 has none (its five gaps are C1 controls).
        {"shift_jis", "a\x82", "a\ufffd"},
        {"iso-8859-8", "\xbf", "\ufffd"},
        {"us-ascii", "\x81\x9d", "\u0081\u009d"},
        {"iso-2022-jp", "", ""},
    });
}

TEST(TextShape, Utf8ValidityAndAscii)
{
    struct Case {
        std::string text;
        bool ascii, utf8;
    };
    const std::vector<Case> cases = {
        {"", true, true},
        {"plain ASCII, longer than sixteen bytes", true, true},
        {"\xc3\xa9", false, true},
        {"\xf0\x9f\x98\x80", false, true},
        {"\xed\x9f\xbf", false, true},       // U+D7FF
        {"\xed\xa0\x80", false, false},      // a surrogate
        {"\xc0\xaf", false, false},          // overlong
        {"\xe0\x80\xaf", false, false},      // overlong
        {"\xf4\x90\x80\x80", false, false},  // above U+10FFFF
        {"\xc3", false, false},              // cut short
        {"abcdefghijklmnopqrstuvwxyz\xe9", false, false},
    };
    for (const Case& c : cases) {
        const TextShape shape = ShapeOf(c.text);
        EXPECT_EQ(shape.ascii, c.ascii) << c.text;
        EXPECT_EQ(shape.utf8, c.utf8) << c.text;
        EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.text;
    }
    TextShape pieces;
    pieces.Add("ascii");
    pieces.Add("caf\xc3\xa9");
    EXPECT_FALSE(pieces.ascii);
    EXPECT_TRUE(pieces.utf8);
    pieces.Add("\xff");
    EXPECT_FALSE(pieces.utf8);
}

// The fast validity check of long texts against the one a character at a time: every kind of
// sequence, well-formed or not, at every position of a block and across the edge between two,
// at the very end of the text (cut short there), and random texts of mostly valid UTF-8 with
// bytes changed.
TEST(TextShape, Utf8ValidityOfLongTextsAgreesWithTheCharacterScan)
{
    const std::vector<std::string> sequences = {"\xc3\xa9",
                                                "\xe2\x82\xac",
                                                "\xf0\x9f\x98\x80",
                                                "\xf4\x8f\xbf\xbf",
                                                "\xed\x9f\xbf",
                                                "\xee\x80\x80",
                                                "\xed\xa0\x80",
                                                "\xc0\xaf",
                                                "\xc1\xbf",
                                                "\xe0\x80\xaf",
                                                "\xe0\x9f\xbf",
                                                "\xf0\x8f\xbf\xbf",
                                                "\xf4\x90\x80\x80",
                                                "\xf5\x80\x80\x80",
                                                "\xff",
                                                "\xfe",
                                                "\x80",
                                                "\xbf\xbf",
                                                "\xc3",
                                                "\xe2\x82",
                                                "\xf0\x9f\x98",
                                                "\xc3\xa9\xa9",
                                                "\xe2\x82\xac\x80",
                                                "\xc3\x41",
                                                "\xe2\x41\xac",
                                                "\xf0\x9f\x41\x80"};
    for (const std::string& sequence : sequences) {
        const bool valid = IsUtf8OneByteAtATime(sequence);
        for (std::size_t at = 0; at < 70; ++at)
            for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
                const std::string text = std::string(at, 'a') + sequence + std::string(after, 'z');
                ASSERT_EQ(IsUtf8(text), valid) << at << " " << after << " " << sequence;
            }
    }
    std::mt19937 random(5);
    const std::string french =
        "Le ch\xc3\xa2teau, l'\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 ";
    for (std::size_t round = 0; round < 3000; ++round) {
        std::string text;
        while (text.size() < 40 + round % 200)
            text += french;
        for (int k = round % 3; k > 0; --k)
            text[random() % text.size()] = static_cast<char>(random() % 256);
        ASSERT_EQ(IsUtf8(text), IsUtf8OneByteAtATime(text)) << round;
    }
}

TEST(DecodeCharset, LargeSingleByteTextAroundBlocks)
{
    // ASCII runs of every length around the 16-byte blocks, and 8-bit bytes at their ends.
    std::string bytes, expected;
    for (int run = 0; run < 40; ++run) {
        bytes += std::string(static_cast<std::size_t>(run), 'x') + "\xe9";
        expected += std::string(static_cast<std::size_t>(run), 'x') + "é";
    }
    EXPECT_EQ(DecodeCharset(bytes, "iso-8859-1"), expected);
    EXPECT_EQ(DecodeCharset(bytes + "tail", "latin1"), expected + "tail");
}
