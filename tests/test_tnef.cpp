// The files and plain body inside a TNEF stream (winmail.dat), written here by the tests'
// own TNEF writer, and streams that cannot be read.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TnefWriter.h"
#include "decoders/Tnef.h"

using namespace mimedocs;
using testsupport::TnefWriter;
using W = TnefWriter;

namespace {

// Each character is followed by a zero high byte, so "ab" gives the four bytes a, 0, b, 0. That is
// right for ASCII alone, and no terminator is added: a caller that needs one appends two zero
// bytes.
std::string Utf16le(std::string_view ascii)
{
    std::string out;
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Filled by position in brace lists, so the order of the fields matters. The name is in UTF-8; the
// data is compared byte for byte.
struct Expected {
    std::string name, mimeType, data;
};

// Order counts as well as content. The size check has to come before the loop, which uses one
// index for both lists.
void ExpectFiles(const std::optional<TnefContent>& content, const std::vector<Expected>& files)
{
    ASSERT_TRUE(content.has_value());
    ASSERT_EQ(content->files.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(content->files[i].name, files[i].name) << i;
        EXPECT_EQ(content->files[i].mimeType, files[i].mimeType) << i;
        EXPECT_EQ(content->files[i].data, files[i].data) << i;
    }
}

}  // namespace

TEST(ReadTnef, GivesEachFileWithItsNameTypeAndBytesAndThePlainBody)
{
    const std::string stream = testsupport::SampleTnef();
    const auto content = ReadTnef(stream);
    // The second file keeps its raw \xE9, while the same letter in the body below comes out as
    // UTF-8: text is converted, file contents are not.
    ExpectFiles(content,
                {{"Quarterly report.pdf", "application/pdf", "%PDF-1.4\n% a small report\n%%EOF\n"},
                 {"PLAN.TXT", "", "Plan du caf\xE9\r\n"}});
    ASSERT_TRUE(content->body.has_value());
    EXPECT_EQ(*content->body, "Bonjour,\r\nvoici le rapport et le plan du caf\u00e9.\r\n");
}

TEST(ReadTnef, NamesAFileByItsLongNameElseItsTitle)
{
    // One file for each source of a name: a long name that wins over the title, a title alone,
    // neither of the two, and an 8-bit long name alone. Code page 1251 applies to the 8-bit title
    // and long name alike, so \xC0 becomes U+0410.
    const std::string stream =
        W().CodePage(1251)
            .File("A~1.TXT", "a",
                  W::Properties().Unicode(W::PR_ATTACH_LONG_FILENAME_W, Utf16le("long name.txt")))
            .File("\xCF\xEB\xE0\xED.TXT", "b", W::Properties())
            .File("", "c", W::Properties().String8(W::PR_ATTACH_MIME_TAG_A, "image/png"))
            .File("", "", W::Properties().Variable(W::PR_ATTACH_LONG_FILENAME_A, "8bit\xC0"))
            .Bytes();
    ExpectFiles(ReadTnef(stream), {{"long name.txt", "", "a"},
                                   {"\u041f\u043b\u0430\u043d.TXT", "", "b"},
                                   {"", "image/png", "c"},
                                   {"8bit\u0410", "", ""}});
}

TEST(ReadTnef, TakesTheCodePageFromTheStreamElsePrInternetCpid)
{
    // A rejected stream and a stream without a body both give "(none)", so this text alone does
    // not tell them apart.
    const auto body = [](const std::string& stream) {
        const auto content = ReadTnef(stream);
        return content && content->body ? *content->body : std::string("(none)");
    };
    const W::Properties koi8 =
        W::Properties().Long(W::PR_INTERNET_CPID, 20866).String8(W::PR_BODY_A, "\xF0\xD2\xC9");
    // The stream names no code page here, so 20866 from the properties decides and F0 D2 C9 are
    // read as KOI8-R.
    EXPECT_EQ(body(W().MessageProperties(koi8).Bytes()), "\u041f\u0440\u0438");
    // The same three bytes with both sources present: the stream's 1252 wins, and each byte
    // becomes the code point of the same number.
    EXPECT_EQ(body(W().CodePage(1252).MessageProperties(koi8).Bytes()), "\u00f0\u00d2\u00c9");
    EXPECT_EQ(
        body(W().MessageProperties(W::Properties().Unicode(W::PR_BODY_W, Utf16le("wide"))).Bytes()),
        "wide");
    EXPECT_EQ(body(W().CodePage(1252).Attribute(W::kMessage, W::attBody, "old \xE9").Bytes()),
              "old \u00e9");
    EXPECT_EQ(body(W().MessageProperties(W::Properties().String8(W::PR_BODY_A, "\xE9")).Bytes()),
              "\xE9")
        << "without a code page the bytes are kept";
    EXPECT_EQ(body(W().MessageProperties(W::Properties().Variable(W::PR_RTF_COMPRESSED,
                                                                  "\x2a\0\0\0LZFu{\\rtf1 x}"))
                       .Bytes()),
              "(none)")
        << "an RTF body alone is not converted";
    EXPECT_EQ(body(W().Bytes()), "(none)");
}

TEST(ReadTnef, GivesTheFilesOfAnEmbeddedMessageOneLevelDeep)
{
    // Built from the inside out, as each message is stored as the finished bytes of its own
    // stream. DEEP.TXT ends up two messages down and must be absent from the result.
    const std::string innermost = W().File("DEEP.TXT", "too deep", W::Properties()).Bytes();
    const std::string inner =
        W().File("INNER.TXT", "inner", W::Properties()).Message("Nested", innermost).Bytes();
    const std::string stream = W().File("FIRST.TXT", "first", W::Properties())
                                   .Message("Forwarded", inner)
                                   .File("LAST.TXT", "last", W::Properties())
                                   .Bytes();
    // The embedded message's file takes the place of the message, between the files around it.
    ExpectFiles(ReadTnef(stream),
                {{"FIRST.TXT", "", "first"}, {"INNER.TXT", "", "inner"}, {"LAST.TXT", "", "last"}});
    // An embedded message that cannot be read is dropped without failing the stream that holds it.
    const std::string broken =
        W().Message("Broken", "not tnef").File("KEPT.TXT", "kept", W::Properties()).Bytes();
    ExpectFiles(ReadTnef(broken), {{"KEPT.TXT", "", "kept"}});
    // No attachment data attribute here: the file's bytes come from a property instead.
    const std::string binary =
        W().Attribute(W::kAttachment, W::attAttachRenddata, std::string(14, '\0'))
            .Attribute(W::kAttachment, W::attAttachment,
                       W::Properties()
                           .String8(W::PR_ATTACH_LONG_FILENAME_A, "data.bin")
                           .Variable(W::PR_ATTACH_DATA_BIN, "in the properties")
                           .Bytes())
            .Bytes();
    ExpectFiles(ReadTnef(binary), {{"data.bin", "", "in the properties"}});
}

TEST(ReadTnef, GivesNothingForAStreamThatCannotBeRead)
{
    const std::string stream = testsupport::SampleTnef();
    EXPECT_FALSE(ReadTnef(""));
    EXPECT_FALSE(ReadTnef("not a TNEF stream at all"));
    // Five bytes end inside the six-byte header, a four-byte signature and a two-byte key. The
    // loop below therefore starts at 6.
    EXPECT_FALSE(ReadTnef(stream.substr(0, 5)));
    // Cut inside an attribute at every byte; a cut between two attributes is a shorter
    // stream, whose files are then those before it.
    for (std::size_t size = 6; size < stream.size(); ++size) {
        const auto content = ReadTnef(stream.substr(0, size));
        if (content) {
            // The sample holds two files, so a shortened stream may give fewer but no more.
            EXPECT_LE(content->files.size(), 2u) << size;
        }
    }
    // One byte less cuts into the last attribute, which must fail the whole stream and not return
    // the files read before it.
    EXPECT_FALSE(ReadTnef(stream.substr(0, stream.size() - 1)));

    std::string huge = W().Bytes();
    huge += '\x01';
    W::U32(huge, W::attBody);
    // Only five bytes follow this length. Added to a position in 32 bits it would wrap round (1 +
    // 0xFFFFFFFF is 0), so it has to be compared with the bytes left.
    W::U32(huge, 0xFFFFFFFF);
    huge += "short";
    EXPECT_FALSE(ReadTnef(huge)) << "a length past the end";

    std::string properties;
    W::U32(properties, 0x7FFFFFFF);
    W::U16(properties, 0x001E);
    W::U16(properties, 0x3707);
    // The block is 12 bytes long in all, yet announces 0x40000000 values. Four bytes for each
    // would make 2^32, which is 0 in 32 bits.
    W::U32(properties, 0x40000000);
    EXPECT_FALSE(ReadTnef(W().Attribute(W::kAttachment, W::attAttachment, properties).Bytes()))
        << "a value count past the end";

    std::string unknownType;
    W::U32(unknownType, 1);
    // The type decides how long a value is, so after an unknown one the start of the next property
    // cannot be found.
    W::U16(unknownType, 0x0999);
    W::U16(unknownType, 0x3707);
    W::U32(unknownType, 0);
    EXPECT_FALSE(ReadTnef(W().Attribute(W::kMessage, W::attMsgProps, unknownType).Bytes()))
        << "a property of an unknown type";
}

TEST(ReadTnef, SkipsNamedPropertiesAndMultipleValues)
{
    // The file name comes last of the three properties on purpose: it is found only if the two
    // before it are skipped by exactly their length.
    std::string properties;
    W::U32(properties, 3);
    // A named property with a name: type, ID, GUID, kind 1, the name's size and UTF-16LE.
    W::U16(properties, 0x001F);
    // IDs from 0x8000 up are named properties, which carry a GUID and a name ahead of their
    // values.
    W::U16(properties, 0x8001);
    properties += std::string(16, '\x11');
    W::U32(properties, 1);
    // Six bytes are "ab" and its terminator; the two zeros after them pad the name to a multiple
    // of four and are not counted.
    W::U32(properties, 6);
    properties += Utf16le("ab") + std::string(2, '\0') + std::string(2, '\0');
    W::U32(properties, 1);
    // "x" and its terminator fill four bytes, so no padding follows.
    W::U32(properties, 4);
    properties += Utf16le("x") + std::string(2, '\0');
    // A multi-valued long: a count, then the values.
    W::U16(properties, 0x1003);
    // Type 0x1003 is a long (0x0003) with the multiple-value flag 0x1000. Its values follow the
    // count directly, with no size before each.
    W::U16(properties, 0x6000);
    W::U32(properties, 2);
    W::U32(properties, 7);
    W::U32(properties, 8);
    // Then the name.
    W::U16(properties, 0x001E);
    W::U16(properties, 0x3707);
    W::U32(properties, 1);
    // The size counts the terminator but not the padding: 6 bytes, then 2 more to reach 8. The
    // name must come out without its zero byte.
    W::U32(properties, 6);
    properties += std::string("n.txt\0", 6) + std::string(2, '\0');
    const std::string stream =
        W().Attribute(W::kAttachment, W::attAttachRenddata, std::string(14, '\0'))
            .Attribute(W::kAttachment, W::attAttachData, "bytes")
            .Attribute(W::kAttachment, W::attAttachment, properties)
            .Bytes();
    ExpectFiles(ReadTnef(stream), {{"n.txt", "", "bytes"}});
}

TEST(CodePageLabel, NamesWindowsCodePagesAsCharsets)
{
    EXPECT_EQ(CodePageLabel(1252), "windows-1252");
    EXPECT_EQ(CodePageLabel(65001), "utf-8");
    EXPECT_EQ(CodePageLabel(932), "shift_jis");
    // The ISO 8859 code pages are 28590 plus the part number, so 28595 is part 5.
    EXPECT_EQ(CodePageLabel(28595), "iso-8859-5");
    EXPECT_EQ(CodePageLabel(20866), "koi8-r");
    EXPECT_EQ(CodePageLabel(850), "cp850");
    // Zero gives an empty label, not "cp0".
    EXPECT_EQ(CodePageLabel(0), "");
}
