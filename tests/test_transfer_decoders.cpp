#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/Base64.h"
#include "decoders/QuotedPrintable.h"
#include "decoders/UUEncode.h"
#include "parse/DecodeBody.h"
#include "Encoders.h"

using namespace mimedocs;
using namespace std::string_literals;
using testsupport::EncodeBase64;
using testsupport::EncodeUULine;
using testsupport::RandomBytes;
using testsupport::SplitEvery;

namespace {

struct Case {
    std::string input;
    std::string expected;
};

// Shows bytes as C escapes, so a failing case says which byte went wrong.
std::string Visible(std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char ch : bytes) {
        if (ch >= 0x20 && ch < 0x7f && ch != '\\') {
            s += static_cast<char>(ch);
        } else {
            s += "\\x";
            s += hex[ch >> 4];
            s += hex[ch & 15];
        }
    }
    return s;
}

std::string AllByteValues()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

// Base64 one character at a time over lines: alphabet characters fill groups, "=" in a group
// drops it and ends its line's data, anything else is skipped. After a pad a line of the
// alphabet and "=" alone (blanks at its end aside) goes on, an empty one is passed over and
// any other ends the data.
std::string ReferenceBase64Lines(const std::vector<std::string_view>& lines)
{
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (const std::string_view line : lines) {
        if (padded) {
            const std::size_t last = line.find_last_not_of(" \t");
            if (last == std::string_view::npos)
                continue;
            if (line.substr(0, last + 1).find_first_not_of(std::string(kBase64Alphabet) + "=") !=
                std::string_view::npos)
                break;
            padded = false;
        }
        for (char ch : line) {
            const auto pos = kBase64Alphabet.find(ch);
            if (ch == '=' && count > 0) {
                count = 0;
                padded = true;
                break;
            }
            if (ch != '=' && pos != std::string_view::npos) {
                bits = (bits << 6) | static_cast<std::uint32_t>(pos);
                if (++count > 1)
                    out += static_cast<char>(bits >> (8 - 2 * count));
                count %= 4;
            }
        }
    }
    return out;
}

std::string ReferenceBase64(std::string_view text) { return ReferenceBase64Lines({text}); }

}  // namespace

// ---------------------------------------------------------------- base64

TEST(Base64, DecodeTable)
{
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i)
        EXPECT_EQ(Base64DecodeTable[static_cast<unsigned char>(kBase64Alphabet[i])], i);
    EXPECT_EQ(Base64DecodeTable['='], kBase64Pad);
    int marked = 0;
    for (unsigned v : Base64DecodeTable)
        marked += v >= 64;
    EXPECT_EQ(marked, 256 - 64);
}

TEST(Base64, Cases)
{
    const std::vector<Case> cases = {
        // RFC 4648 section 10
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        // a last group without its padding still gives its bytes; one character gives none
        {"Zm9vYg", "foob"},
        {"Zm9vYmE", "fooba"},
        {"Zm9vY", "foo"},
        // characters outside the alphabet are skipped, not read as "A"
        {"Zm9v YmFy", "foobar"},
        {" Z m 9 v ", "foo"},
        {"Zm9v\tYmFy\r", "foobar"},
        {"Zm9v\r\nYmFy", "foobar"},
        {"Zm-9_v.", "foo"},
        {"Zm\x80"
         "9\xffv",
         "foo"},
        {"Zm9v\0YmFy"s, "foobar"},
        {"!!!!", ""},
        // "=" ends the group, drops its leftover bits and ends the data of its line (RFC 2045
        // 6.8); one that begins a group is skipped
        {"Zg==Zm9v", "f"},
        {"Zg=Zm9v", "f"},
        {"Zm8=Zg==", "fo"},
        {"Z=Zm9v", ""},
        {"Zm9=v", "fo"},
        {"====", ""},
        {"=Zm9v", "foo"},
        {"Zm9v=Zm9v", "foofoo"},
        {"Zg= =", "f"},
        {"Zg== junk after the pad", "f"},
        // bytes of every value come out
        {"AAAA", "\0\0\0"s},
        {"////", "\xff\xff\xff"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Visible(DecodeBase64(c.input)), Visible(c.expected))
            << "input: " << Visible(c.input);
}

TEST(Base64, StepCarriesTheGroupAcrossCalls)
{
    struct StepCase {
        std::vector<std::string> pieces;
        std::string expected;
    };
    const std::vector<StepCase> cases = {
        {{"Zm", "9v"}, "foo"},           {{"Z", "m9v"}, "foo"},
        {{"Zm9", "v"}, "foo"},           {{"Zm9vY", "mFy"}, "foobar"},
        {{"Zm9\r", "v\r"}, "foo"},       {{"Z", "", "m", " ", "9", "v"}, "foo"},
        {{"Zg", "==", "Zm9v"}, "ffoo"},  {{"Zg=", "=Zm9v"}, "ffoo"},
        {{"Zm9", "=", "Zm9v"}, "fofoo"},
    };
    for (const auto& c : cases) {
        std::string out;
        Base64State state;
        std::string joined;
        for (const auto& p : c.pieces) {
            DecodeAppend<Base64Codec>(p, out, state);
            joined += p;
        }
        EXPECT_EQ(Visible(out), Visible(c.expected)) << "pieces of: " << Visible(joined);
    }
}

TEST(Base64, StepAppendsAndLeavesStateAtGroupBoundary)
{
    std::string out = "kept:";
    Base64State state;
    DecodeAppend<Base64Codec>("Zm9vYg==", out, state);
    EXPECT_EQ(out, "kept:foob");
    EXPECT_EQ(state.count, 0);
    DecodeAppend<Base64Codec>("Zm9", out, state);
    EXPECT_EQ(out, "kept:foobfo");
    EXPECT_EQ(state.count, 3);
}

TEST(Base64, RoundTripAllByteValues)
{
    const std::string data = AllByteValues();
    EXPECT_EQ(DecodeBase64(EncodeBase64(data)), data);
    for (std::size_t len = 0; len <= 7; ++len)
        EXPECT_EQ(DecodeBase64(EncodeBase64(data.substr(100, len))), data.substr(100, len)) << len;
}

TEST(Base64, RoundTripLinesThroughStep)
{
    for (std::size_t size : {0u, 1u, 2u, 3u, 57u, 1000u, 65537u}) {
        const std::string data = RandomBytes(size, static_cast<unsigned>(size));
        const std::string encoded = EncodeBase64(data);
        for (std::size_t width : {76u, 75u, 1u, 7u}) {
            std::string out;
            Base64State state;
            for (const auto& line : SplitEvery(encoded, width))
                DecodeAppend<Base64Codec>(line, out, state);
            EXPECT_EQ(out, data) << "size " << size << ", lines of " << width;
        }
    }
}

TEST(Base64, EverySplitPointJoinsUp)
{
    const std::string data = RandomBytes(40, 7);
    const std::string encoded = EncodeBase64(data);
    for (std::size_t cut = 0; cut <= encoded.size(); ++cut) {
        std::string out;
        Base64State state;
        DecodeAppend<Base64Codec>(std::string_view(encoded).substr(0, cut), out, state);
        DecodeAppend<Base64Codec>(std::string_view(encoded).substr(cut), out, state);
        EXPECT_EQ(out, data) << "cut at " << cut;
    }
}

TEST(Base64, StreamStaysWithinThreeQuartersOfItsLength)
{
    // A caller reserves 3/4 of the encoded size for a whole entity; lines of any width must
    // then be decoded in place, without the result being moved (a full copy of a big attachment).
    const std::string encoded = EncodeBase64(RandomBytes(3000, 13));
    for (std::size_t width : {76u, 74u, 5u, 3u, 2u, 1u}) {
        std::string out;
        out.reserve(encoded.size() * 3 / 4);
        const char* const buffer = out.data();
        Base64State state;
        for (const auto& line : SplitEvery(encoded, width))
            DecodeAppend<Base64Codec>(line, out, state);
        EXPECT_EQ(out.size(), 3000u);
        EXPECT_EQ(out.data(), buffer) << "lines of " << width;
    }
}

TEST(Base64, AgreesWithCharacterByCharacterDecoding)
{
    // The four-at-a-time path and the one-at-a-time path must meet at every mix of
    // alphabet characters, "=" and skipped characters, wherever the calls are cut.
    const auto reference = ReferenceBase64;
    std::mt19937 gen(17);
    const std::string pool = "QUJDZm9v+/09AZaz==  \r\t\xff";
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text(length(gen), '\0');
        for (auto& ch : text)
            ch = pool[pick(gen)];
        const std::string expected = reference(text);
        EXPECT_EQ(DecodeBase64(text), expected) << Visible(text);

        std::uniform_int_distribution<std::size_t> cut(0, text.size());
        std::size_t a = cut(gen), b = cut(gen);
        if (a > b)
            std::swap(a, b);
        std::string out;
        Base64State state;
        // Each call is a line of its own, which matters after a pad.
        const std::vector<std::string_view> pieces = {std::string_view(text).substr(0, a),
                                                      std::string_view(text).substr(a, b - a),
                                                      std::string_view(text).substr(b)};
        for (const std::string_view piece : pieces)
            DecodeAppend<Base64Codec>(piece, out, state);
        EXPECT_EQ(out, ReferenceBase64Lines(pieces))
            << Visible(text) << " cut at " << a << ", " << b;
    }
}

TEST(Base64, WideBlocksAgreeWithCharacterByCharacterDecoding)
{
    // Texts long enough for the decoder's 32-character blocks: any byte value at any place of
    // the first blocks sends that block down the one-at-a-time path, and must decode alike.
    const std::string encoded = EncodeBase64(RandomBytes(120, 21));
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 100; at += at < 70 ? 1 : 9) {
            std::string text = encoded;
            text[at] = static_cast<char>(value);
            ASSERT_EQ(Visible(DecodeBase64(text)), Visible(ReferenceBase64(text)))
                << "byte " << value << " at " << at;
        }
    }
}

TEST(Base64, IntoWritesWithinItsBound)
{
    // Into a buffer of exactly Base64DecodedBound bytes (a sanitizer build sees any write
    // past it), from every carried state and at lengths around the block sizes.
    const std::string encoded = EncodeBase64(RandomBytes(300, 23));
    for (std::size_t carried = 0; carried < 4; ++carried) {
        for (std::size_t length = 0; length + carried <= 200; ++length) {
            Base64State state;
            std::string out;
            DecodeAppend<Base64Codec>(std::string_view(encoded).substr(0, carried), out, state);
            const std::string_view text = std::string_view(encoded).substr(carried, length);
            const std::size_t bound = Base64DecodedBound(text.size(), state);
            std::vector<char> buffer(bound);
            const char* const stop = Base64Codec::Into(text, buffer.data(), state);
            ASSERT_LE(static_cast<std::size_t>(stop - buffer.data()), bound);
            out.append(buffer.data(), static_cast<std::size_t>(stop - buffer.data()));
            EXPECT_EQ(out, ReferenceBase64(encoded.substr(0, carried + length)))
                << carried << " carried, " << length << " more";
        }
    }
}

TEST(Base64, NoiseBetweenCharactersIsIgnored)
{
    const std::string data = RandomBytes(5000, 11);
    const std::string encoded = EncodeBase64(data);
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> roll(0, 9);
    const std::string noise = " \t\r\n-_.:*\x80\xff\0"s;
    std::string noisy;
    for (char ch : encoded) {
        while (roll(gen) == 0)
            noisy += noise[static_cast<std::size_t>(roll(gen)) % noise.size()];
        noisy += ch;
    }
    EXPECT_EQ(DecodeBase64(noisy), data);

    std::string out;
    Base64State state;
    for (const auto& line : SplitEvery(noisy, 76))
        DecodeAppend<Base64Codec>(line, out, state);
    EXPECT_EQ(out, data);
}

// ---------------------------------------------------------------- quoted-printable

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

// A line is read sixteen bytes a step: an escape, or an "=" that is not one, decodes the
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
        for (std::size_t at = 0; at <= 40; ++at) {
            const std::string x(at, 'x');
            const std::string y(40 - at, 'y');
            EXPECT_EQ(Visible(DecodeQuotedPrintable(x + piece.input + y + ".")),
                      Visible(x + piece.expected + y + ".\r\n"))
                << "line: " << x + piece.input + y + ".";
        }
    }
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

// ---------------------------------------------------------------- uuencode

TEST(UUEncode, Value)
{
    EXPECT_EQ(UUValue(' '), 0u);
    EXPECT_EQ(UUValue('`'), 0u);
    EXPECT_EQ(UUValue('!'), 1u);
    EXPECT_EQ(UUValue('M'), 45u);
    EXPECT_EQ(UUValue('_'), 63u);
    EXPECT_EQ(UUValue('\x1f'), 63u);
    EXPECT_EQ(UUValue('\xff'), 31u);
    EXPECT_EQ(UUValue('\0'), 32u);
}

TEST(UUEncode, Cases)
{
    const std::vector<Case> cases = {
        {"", ""},
        // no bytes announced, whatever follows
        {" ", ""},
        {"`", ""},
        {"`0V%T", ""},
        {" 0V%T", ""},
        {"#0V%T", "Cat"},
        {"#0V%T\r", "Cat"},
        {"#0V%T trailing", "Cat"},
        {"\"0V%T", "Ca"},
        {"!0V%T", "C"},
        {"$0V%T80``", "Cata"},
        {"&0V%T87!U", "Catapu"},
        // positions past the end of a short line count 0
        {"#0V", "C\x60\0"s},
        {"#0", "\x40\0\0"s},
        {"#", "\0\0\0"s},
        {"&0V%T8", "Cat\x60\0\0"s},
        // space and "`" both stand for 0 inside the data too
        {"#````", "\0\0\0"s},
        {"#    ", "\0\0\0"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Visible(DecodeUULine(c.input)), Visible(c.expected))
            << "line: " << Visible(c.input);
}

TEST(UUEncode, FullLineOf45Bytes)
{
    const std::string data = RandomBytes(45, 21);
    const std::string line = EncodeUULine(data);
    ASSERT_EQ(line.size(), 61u);
    ASSERT_EQ(line[0], 'M');
    EXPECT_EQ(DecodeUULine(line), data);
    EXPECT_EQ(DecodeUULine(EncodeUULine(data, ' ')), data);
}

TEST(UUEncode, LengthCharacterDecidesTheCount)
{
    // The line holds 45 bytes but announces 10, and the other way round.
    const std::string data = RandomBytes(45, 22);
    std::string line = EncodeUULine(data);
    line[0] = '*';
    EXPECT_EQ(DecodeUULine(line), data.substr(0, 10));

    const std::string shortLine = EncodeUULine(data.substr(0, 6));
    const std::string announced45 = "M" + shortLine.substr(1);
    const std::string decoded = DecodeUULine(announced45);
    ASSERT_EQ(decoded.size(), 45u);
    EXPECT_EQ(decoded.substr(0, 6), data.substr(0, 6));
    EXPECT_EQ(decoded.substr(6), std::string(39, '\0'));

    // A length character of 63 on a line of 60 data characters.
    EXPECT_EQ(DecodeUULine("_" + line.substr(1)).size(), 63u);
}

TEST(UUEncode, RoundTripLines)
{
    const std::string data = RandomBytes(45 * 20 + 17, 23) + AllByteValues();
    for (char zero : {'`', ' '}) {
        std::string out = "kept:";
        for (std::size_t i = 0; i < data.size(); i += 45)
            DecodeAppend<UUCodec>(EncodeUULine(std::string_view(data).substr(i, 45), zero), out);
        DecodeAppend<UUCodec>(EncodeUULine("", zero), out);
        EXPECT_EQ(out, "kept:" + data) << "zero as '" << zero << "'";
    }
    for (std::size_t len = 0; len <= 45; ++len)
        EXPECT_EQ(DecodeUULine(EncodeUULine(data.substr(0, len))), data.substr(0, len)) << len;
}
