#include <gtest/gtest.h>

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
