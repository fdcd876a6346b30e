#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/UUEncode.h"
#include "Encoders.h"
#include "TransferCases.h"

using namespace mimedocs;
using namespace std::string_literals;
using testsupport::AllByteValues;
using testsupport::Case;
using testsupport::EncodeUULine;
using testsupport::RandomBytes;
using testsupport::Visible;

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

namespace {

// Odd and common line shapes: whole lines of every length the length character can say,
// lines cut short of what it says, lines holding more than it says (61-character lines
// announcing each length, and lines with characters after their data), and junk of every
// byte value behind every length character.
std::vector<std::string> UULineShapes()
{
    const std::string data = RandomBytes(64, 31);
    const std::string full = EncodeUULine(data.substr(0, 45));
    std::vector<std::string> shapes = {"", full, EncodeUULine(AllByteValues().substr(200, 45))};
    for (std::size_t n = 0; n <= 63; ++n) {
        shapes.push_back(EncodeUULine(data.substr(0, n), n % 2 ? '`' : ' '));
        std::string announced = full;
        announced[0] = static_cast<char>(n == 0 ? '`' : 32 + n);
        shapes.push_back(announced);
    }
    for (std::size_t n : {21u, 22u, 24u, 32u, 40u, 45u, 63u})
        for (std::size_t cut : {1u, 2u, 3u, 4u, 5u, 8u, 13u, 31u, 32u, 33u}) {
            const std::string line = EncodeUULine(data.substr(0, n));
            if (cut < line.size())
                shapes.push_back(line.substr(0, line.size() - cut));
        }
    for (std::size_t extra = 1; extra <= 40; ++extra)
        shapes.push_back(full + RandomBytes(extra, static_cast<unsigned>(extra)));
    for (unsigned c = 0; c < 256; ++c)
        shapes.push_back(static_cast<char>(c) + RandomBytes(c % 90, c + 100));
    return shapes;
}

// A block decoded in one go into room for all of it, for more, and for less gives the lines
// that fit as they give their bytes one at a time, reading nothing outside each line (each
// is a heap block of its own size) and writing nothing past the room.
void ExpectIntoWithinAsEachLine(const std::vector<std::string>& block)
{
    std::vector<std::vector<char>> owned;
    std::vector<std::string_view> views;
    std::string expected;
    for (const std::string& line : block) {
        owned.emplace_back(line.begin(), line.end());
        expected += DecodeUULine(line);
    }
    for (const auto& line : owned)
        views.emplace_back(line.data(), line.size());
    ASSERT_EQ(DecodedBound<UUCodec>(views), expected.size());
    ASSERT_EQ(UUDecodedSize(Lines(views)), expected.size());
    const std::string guard(64, '\x5a');
    for (const std::size_t room : {expected.size(), expected.size() + 5, expected.size() / 2,
                                   expected.size() - (expected.empty() ? 0 : 1)}) {
        std::size_t fit = 0, bytes = 0;
        for (; fit < block.size() && bytes + UUDecodedSize(block[fit]) <= room; ++fit)
            bytes += UUDecodedSize(block[fit]);
        std::string within(room, '\0');
        within += guard;
        NoState none;
        const auto [count, stop] = UUCodec::IntoWithin(views, within.data(), room, none);
        EXPECT_EQ(count, fit) << "room " << room;
        EXPECT_EQ(static_cast<std::size_t>(stop - within.data()), bytes) << "room " << room;
        EXPECT_EQ(Visible(within.substr(0, bytes)), Visible(expected.substr(0, bytes)));
        EXPECT_EQ(within.substr(room), guard) << "room " << room;
    }
}

}  // namespace

TEST(UUEncode, IntoWithinAsEachLine)
{
    const std::vector<std::string> shapes = UULineShapes();
    const std::string& full = shapes[1];
    // Each shape alone, before and after whole lines, and at each place in the last lines,
    // where a block stops writing past a line's bytes.
    for (const std::string& shape : shapes) {
        SCOPED_TRACE("line: " + Visible(shape));
        ExpectIntoWithinAsEachLine({shape});
        ExpectIntoWithinAsEachLine({shape, full});
        ExpectIntoWithinAsEachLine({full, shape});
        ExpectIntoWithinAsEachLine({full, full, shape, full, full});
        ExpectIntoWithinAsEachLine({shape, shape, EncodeUULine("ab"), shape});
        ExpectIntoWithinAsEachLine({full, shape, "!" + full.substr(1), "`"});
        for (std::size_t after = 1; after <= 12; ++after)
            ExpectIntoWithinAsEachLine({shape, EncodeUULine(full.substr(1, after)), ""});
    }
    // All of them together, in order and shuffled.
    std::vector<std::string> all = shapes;
    ExpectIntoWithinAsEachLine(all);
    std::mt19937 gen(32);
    for (int round = 0; round < 8; ++round) {
        std::shuffle(all.begin(), all.end(), gen);
        ExpectIntoWithinAsEachLine(all);
    }
}
