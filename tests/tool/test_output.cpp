// The pieces of mimedump's output: JSON strings and SHA-256 digests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AttachmentDigest.h"
#include "Encoders.h"
#include "Json.h"
#include "MimeDocs.h"
#include "OutputTarget.h"
#include "Sha256.h"
#include "support.h"

using namespace mimedump;

namespace {

// Shared by both tests: the input and the exact text expected for it, quotes included for JSON.
// The fields are std::string so that an input can contain a zero byte.
struct TextCase {
    std::string given;
    std::string shown;
};

}  // namespace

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
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa7",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa7\""},
    };
    for (const auto& c : cases) {
        std::string out = "[";
        AppendJsonString(out, c.given);
        EXPECT_EQ(out, "[" + c.shown) << c.given;
    }
}

// The scan looks at sixteen bytes a step: a byte to escape is found wherever it falls in a
// step or in the tail after the last whole one.
TEST(Json, EscapesAtEveryPositionOfAScan)
{
    const std::vector<TextCase> stops = {{"\"", R"(\")"},          {"\\", R"(\\)"},
                                         {"\n", R"(\n)"},          {"\x01", R"(\u0001)"},
                                         {"\x7f", R"(\u007f)"},    {"\xc2\x85", R"(\u0085)"},
                                         {"\xc2\xab", "\xc2\xab"}, {"\r\n", R"(\r\n)"},
                                         {"\r", R"(\r)"},          {"\r\r\n", R"(\r\r\n)"}};
    for (const auto& stop : stops) {
        for (std::size_t at = 0; at <= 40; ++at) {
            const std::string given = std::string(at, 'a') + stop.given + std::string(40 - at, 'b');
            std::string out;
            AppendJsonString(out, given);
            EXPECT_EQ(out,
                      '"' + std::string(at, 'a') + stop.shown + std::string(40 - at, 'b') + '"')
                << stop.shown << " at " << at;
        }
    }
}

// A long text is handed on in pieces as it is written; a C1 control or a CR LF split between
// two pieces is still one escape, and the pieces together are the whole string.
TEST(Json, LongTextIsWrittenInPieces)
{
    for (const std::size_t before : {std::size_t{65535}, std::size_t{65536}, std::size_t{200000}}) {
        const std::string given =
            std::string(before, 'a') + "\xc2\x85\"" + std::string(65534, 'b') + "\r\nc";
        std::string out;
        std::string passedOn;
        int pieces = 0;
        AppendJsonString(out, given, [&] {
            ++pieces;
            passedOn += out;
            out.clear();
        });
        passedOn += out;
        EXPECT_EQ(passedOn, '"' + std::string(before, 'a') + R"(\u0085\")" +
                                std::string(65534, 'b') + R"(\r\nc")")
            << before;
        EXPECT_GE(pieces, 2) << before;
    }
}

TEST(Sha256, KnownDigests)
{
    // Padding adds one byte and an 8-byte length: 55 + 9 = 64 fills one block exactly, and 56
    // needs a second. The same edge returns at 119 and 120, between two blocks and three.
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
    // A million bytes is exactly 15625 blocks, so the padding takes a block of its own, and the
    // bit count of 8000000 no longer fits in two bytes.
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// An attachment's size and digest from its pieces, on one thread or two: the same as the
// digest of its bytes whole, for kept bytes, a small deferred content, and deferred ones
// large enough to be hashed beside their decoding (many pieces; one line of many
// mebibytes, a piece of its own).
TEST(Sha256, AttachmentDigestEqualsTheDigestOfItsBytes)
{
    const std::string bytes = testsupport::RandomBytes(std::size_t{20} << 20, 5);
    const std::vector<std::string> lines = testsupport::Base64Lines(bytes);
    const std::string oneLine = testsupport::EncodeBase64(bytes);
    const std::vector<std::string_view> manyViews(lines.begin(), lines.end());
    const std::vector<std::string_view> oneView = {oneLine};
    const std::vector<std::string_view> smallView = {"c21hbGw="};
    const std::string expected = Sha256Hex(bytes);
    for (const auto* views : {&manyViews, &oneView, &smallView}) {
        mimedocs::AttachmentData data;
        data.Defer(mimedocs::encBase64, *views);
        const std::string whole(data.Bytes());
        mimedocs::AttachmentData deferred;
        deferred.Defer(mimedocs::encBase64, *views);
        for (const mimedocs::AttachmentData* read : {&deferred, &data}) {
            const AttachmentDigest digest = DigestAttachment(*read);
            EXPECT_EQ(digest.size, whole.size()) << views->size() << " lines";
            EXPECT_EQ(digest.sha256, Sha256Hex(whole)) << views->size() << " lines";
        }
        if (views != &smallView) {
            EXPECT_EQ(Sha256Hex(whole), expected);
        }
    }
}

// The digests taken ahead, on their own thread while the header and the body are read, are
// those taken in turn: two large attachments, each between small ones, in their order; and
// digests given up before they are taken leave nothing behind.
TEST(Sha256, DigestsAheadEqualTheDigestsTakenInTurn)
{
    const std::string first = testsupport::RandomBytes(std::size_t{9} << 20, 7);
    const std::string second = testsupport::RandomBytes(std::size_t{9} << 20, 8);
    std::string message =
        "From: a@example.org\r\nDate: Mon, 02 Jan 2006 15:04:05 +0100\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nHello\r\n";
    auto addPart = [&message](const std::string& name, std::string_view bytes) {
        message += "--b\r\nContent-Type: application/octet-stream; name=\"" + name +
                   "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        for (const std::string& line : testsupport::Base64Lines(bytes))
            message += line + "\r\n";
    };
    addPart("a.txt", "small");
    addPart("b.bin", first);
    addPart("c.txt", "also small");
    addPart("d.bin", second);
    message += "--b--\r\n";
    mimedocs::TMimeDoc doc;
    doc.Source().SetText(message);
    ASSERT_EQ(doc.Attachments().Count(), 4);
    std::vector<AttachmentDigest> inTurn;
    for (int i = 0; i < 4; ++i)
        inTurn.push_back(DigestAttachment(doc.GetAttachment(i).Data));
    EXPECT_EQ(inTurn[1].sha256, Sha256Hex(first));
    EXPECT_EQ(inTurn[3].sha256, Sha256Hex(second));
    {
        DigestsAhead ahead(doc);
        EXPECT_FALSE(doc.Header().Empty());
        EXPECT_EQ(testsupport::Entries(doc.Body()).front(), "Hello");
        for (int i = 0; i < 4; ++i) {
            const AttachmentDigest digest = ahead.Take(i);
            EXPECT_EQ(digest.size, inTurn[i].size) << i;
            EXPECT_EQ(digest.sha256, inTurn[i].sha256) << i;
        }
    }
    {
        DigestsAhead givenUp(doc);
        EXPECT_EQ(givenUp.Take(0).sha256, inTurn[0].sha256);
    }
}

// The output fuzz target's own checks: its JSON checker tells JSON from what is not, and the
// test messages and the inputs it once failed on (fuzz/regressions/output/) pass it.
TEST(OutputFuzzTarget, JsonCheckerTellsJsonFromWhatIsNot)
{
    const std::vector<std::string> valid = {
        R"({})",
        R"([1, -0.5e+3, true, false, null, "a\"\\\/\b\f\n\r\t\u00e9"])",
        " {\"a\": {\"b\": []}}\n",
    };
    const std::vector<std::string> invalid = {
        "",        R"({)",      R"({"a" 1})", R"([1,])",      R"({"a": 1,})",
        R"("\x")", R"("\u12")", "\"tab\t\"",  R"(01)",        R"(1.)",
        R"(-)",    R"({} {})",  R"(tru)",     R"(["a" "b"])", std::string(100, '['),
    };
    for (const auto& text : valid)
        EXPECT_TRUE(fuzztargets::JsonChecker(text).Check()) << text;
    for (const auto& text : invalid)
        EXPECT_FALSE(fuzztargets::JsonChecker(text).Check()) << text;

    fuzztargets::JsonChecker listing(
        R"({"attachments": [{"saved_name": "a\u0009.txt", "sha256": "ab"}]})");
    ASSERT_TRUE(listing.Check());
    EXPECT_EQ(listing.savedNames, std::vector<std::string>{"a\t.txt"});
    EXPECT_EQ(listing.digests, std::vector<std::string>{"ab"});
}

TEST(OutputFuzzTarget, TestMessagesAndKeptInputsPass)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(testsupport::DataPath("")))
        if (entry.path().extension() == ".eml")
            inputs.push_back(entry.path());
    const fs::path kept = fs::path(FUZZ_REGRESSIONS_DIR) / "output";
    if (fs::is_directory(kept))
        for (const auto& entry : fs::directory_iterator(kept))
            inputs.push_back(entry.path());
    ASSERT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        const char* fault = fuzztargets::Output(testsupport::ReadFile(input.string()));
        EXPECT_EQ(fault, nullptr) << input << ": " << fault;
    }
}
