// The pieces of mimedump's output: text shown as UTF-8, JSON strings, SHA-256 digests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayText.h"
#include "Json.h"
#include "Sha256.h"

using namespace mimedump;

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
        // A sequence across the eight-byte steps of the ASCII scan.
        "1234567\xc3\xa9" "89",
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
        {"\x80" "abc", "\xe2\x82\xac" "abc"},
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

TEST(Json, EscapesPerRfc8259)
{
    const std::vector<TextCase> cases = {
        {"", R"("")"},
        {"plain / text", R"("plain / text")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"one\r\ntwo\n", R"("one\r\ntwo\n")"},
        {"tab\t", R"("tab\u0009")"},
        {std::string("nul\0", 4), R"("nul\u0000")"},
        {"\x1b[0m\x1f\x7f", R"("\u001b[0m\u001f\u007f")"},
        // C1 controls are escaped too; the characters after them are not.
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\"\\u0080\\u009f\xc2\xa0\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa7", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa7\""},
    };
    for (const auto& c : cases) {
        std::string out = "[";
        AppendJsonString(out, c.given);
        EXPECT_EQ(out, "[" + c.shown) << c.given;
    }
}

TEST(Sha256, KnownDigests)
{
    const std::vector<TextCase> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Lengths at the edges of the padding: the bit count fits in the last block or not.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha256Hex(c.given), c.shown) << c.given.size() << " bytes";
}

TEST(Sha256, PiecesGivenInAnySizesHashAsOne)
{
    const std::string million(1000000, 'a');
    const std::string expected = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    EXPECT_EQ(Sha256Hex(million), expected);

    Sha256 hash;
    std::size_t at = 0;
    for (std::size_t step = 1; at < million.size(); step = step * 7 % 191 + 1) {
        const std::size_t size = std::min(step, million.size() - at);
        hash.Update(std::string_view(million).substr(at, size));
        at += size;
    }
    std::string hex;
    for (const auto byte : hash.Finish()) {
        static constexpr char kHex[] = "0123456789abcdef";
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    EXPECT_EQ(hex, expected);
}
