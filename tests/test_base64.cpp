#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/Base64.h"
#include "Encoders.h"
#include "TransferCases.h"

using namespace mimedocs;
using namespace std::string_literals;
using testsupport::AllByteValues;
using testsupport::Case;
using testsupport::EncodeBase64;
using testsupport::RandomBytes;
using testsupport::SplitEvery;
using testsupport::Visible;

namespace {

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
