// Messages built to hurt: huge lines, deep nesting, floods of parts and folded lines, binary
// noise (the inputs the fuzzers once tripped over are replayed in test_fuzz_regressions.cpp).
// Each must parse without a fault, with bounded recursion, into the views the parsing rules
// give. They are generated here rather than kept as files; their speed is the benchmarks'
// business.
#include <pthread.h>

#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FuzzTargets.h"
#include "SafeFileName.h"
#include "decoders/Base64.h"
#include "support.h"

using namespace mimedocs;
using Strings = std::vector<std::string>;

namespace {

// Builds oversized, deeply nested and random messages in memory, parses them and checks the header
// fields, body lines and attachments that come out. Plain helpers repeat a piece of text, pair
// base64 with its bytes and wrap multiparts in each other; the fixture supplies the document and
// its parse call, and random input goes through the fuzz target's own check instead of fixed
// expectations. Several tests parse one message after another on the same document, so their
// counts rely on a parse replacing what the one before it left. Many large values are compared
// with EXPECT_TRUE and ==, because EXPECT_EQ would print both sides on failure.
constexpr std::size_t kMiB = 1024 * 1024;

std::string Repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    // The final length is known, so one allocation is enough even for the calls that build about
    // 100 MiB.
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(piece);
    return out;
}

// A base64 text of `bytes` bytes of a repeating pattern, with the pattern itself.
struct Base64Payload {
    std::string decoded;
    std::string encoded;
};

// Three bytes become four base64 characters, so whole groups need no padding: 2 groups give ABCABC
// and QUJDQUJD. A caller that wants n encoded characters passes n / 4.
Base64Payload MakeBase64(std::size_t groups)
{
    return {Repeat("ABC", groups), Repeat("QUJD", groups)};
}

// Runs `work` on a thread whose stack is `bytes` long: deep recursion there overflows it
// and crashes the test instead of passing unnoticed on a large main stack.
template <class Work>
void RunOnStackOf(std::size_t bytes, Work work)
{
    // This lives on the caller's stack and refers to `work` there, which holds because the join
    // below comes before the function returns.
    struct Call {
        Work& work;
        std::exception_ptr error;
    } call{work, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* c = static_cast<Call*>(p);
            // An exception leaving a thread's start routine would end the process. It is carried
            // back as a pointer and rethrown on the calling thread after the join, where the test
            // framework can report it.
            try {
                c->work();
            } catch (...) {
                c->error = std::current_exception();
            }
            return nullptr;
        },
        &call);
    // The attributes matter only while the thread is created; destroying them does not affect the
    // running thread.
    pthread_attr_destroy(&attr);
    // ASSERT_EQ returns from this function when it fails, so a thread that never started is not
    // joined.
    ASSERT_EQ(started, 0);
    pthread_join(thread, nullptr);
    if (call.error)
        std::rethrow_exception(call.error);
}

// A fixed zone and locale for the Date lines, and the machine's own back afterwards.
class HostileInput : public testsupport::PinnedDateTest {
protected:
    // The parse leaves Attachments and its records in step, and every view readable.
    void ExpectSoundViews(const std::string& message)
    {
        // The target returns null for a sound message and otherwise a text that says what is
        // wrong. The text is streamed only when the check fails, so a null is never printed.
        const char* fault = fuzztargets::Message(message);
        EXPECT_EQ(fault, nullptr) << fault;
    }
};

// `levels` multipart entities, each the only part of the one above it, around one line of
// plain text.
std::string NestedMultipart(int levels)
{
    std::string m = "Subject: deep\n";
    // Each round adds the header of one multipart and the delimiter that opens its only part; the
    // next round's header then belongs to that part. For 2 levels the boundaries are b0 outside
    // and b1 inside.
    for (int i = 0; i < levels; ++i) {
        const std::string b = "b" + std::to_string(i);
        m += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\n\n--" + b + "\n";
    }
    // The closing delimiters that follow run from the innermost boundary outwards, b1 before b0
    // for 2 levels, since an inner multipart has to close before the one around it.
    m += "Content-Type: text/plain\n\ninnermost\n";
    for (int i = levels - 1; i >= 0; --i)
        m += "--b" + std::to_string(i) + "--\n";
    return m;
}

}  // namespace

TEST_F(HostileInput, DeepNestingIsSplitThirtyTwoLevelsDown)
{
    const std::string deep = NestedMultipart(100000);
    // Recursing once per level would need far more than this stack.
    RunOnStackOf(1 * kMiB, [&] { Parse(deep); });
    // Boundaries b0 to b31 belong to the thirty-two entities that are split. The one with b32
    // becomes a single attachment, so the body shows one marker line and the innermost text sits
    // inside the attachment's bytes.
    EXPECT_EQ(Body(), Strings{"<attached file:unknow1 MULTIPART/MIXED>"});
    ASSERT_EQ(doc.Attachments().Count(), 1);
    const TAttachment& kept = doc.GetAttachment(0);
    EXPECT_EQ(kept.ContentType, "MULTIPART/MIXED");
    // The message was built with LF line ends, but the kept bytes have CRLF, which the comparisons
    // below spell out.
    const std::string data(kept.Data.Bytes());
    EXPECT_TRUE(
        data.starts_with("--b32\r\nContent-Type: multipart/mixed; boundary=\"b33\"\r\n\r\n"
                         "--b33\r\n"))
        << "the 33rd multipart entity holds its raw body, from its own first delimiter";
    EXPECT_TRUE(data.ends_with("--b33--\r\n--b32--\r\n"));
    EXPECT_NE(data.find("\r\ninnermost\r\n"), std::string::npos) << "nothing is lost";

    // One level less, and every multipart entity is split down to the text.
    Parse(NestedMultipart(32));
    EXPECT_EQ(Body(), Strings{"innermost"});
    EXPECT_EQ(doc.Attachments().Count(), 0);
}

TEST_F(HostileInput, LinesOfAHundredMegabytes)
{
    const std::size_t size = 100 * kMiB;
    {
        Parse("Subject: long\n\n" + std::string(size, 'x') + "\nafter\n");
        ASSERT_EQ(doc.Body().Count(), 2);
        EXPECT_EQ(doc.Body()[0].size(), size);
        // Checks the whole line without building a second string of 100 MiB to compare with.
        EXPECT_EQ(doc.Body()[0].find_first_not_of('x'), std::string_view::npos);
        EXPECT_EQ(doc.Body()[1], "after");
    }
    {
        // size / 4 groups make one encoded line of 104,857,600 characters and 78,643,200 decoded
        // bytes. The braces release both before the next case builds its own message.
        const Base64Payload payload = MakeBase64(size / 4);
        Parse(
            "Content-Type: application/octet-stream; name=\"big.bin\"\n"
            "Content-Transfer-Encoding: base64\n\n" +
            payload.encoded + "\n");
        ASSERT_EQ(doc.Attachments().Count(), 1);
        EXPECT_TRUE(doc.GetAttachment(0).Data.Bytes() == payload.decoded);
    }
    {
        Parse("Subject: " + std::string(size, 's') + "\n\nbody\n");
        ASSERT_EQ(doc.Header().Count(), 1);
        // A field is kept as NAME=value. SUBJECT= adds 8 characters, and the blank after the colon
        // is not part of the value.
        EXPECT_EQ(doc.Header()[0].size(), size + 8);
        EXPECT_TRUE(doc.Header()[0].starts_with("SUBJECT=sss"));
        EXPECT_EQ(Body(), Strings{"body"});
    }
}

TEST_F(HostileInput, OnlyZeroBytesAndCarriageReturns)
{
    // Zero bytes are text: each CR ends a line, and a run of zero bytes is a line (or a part of
    // one) like any other. The first empty line ends the header section; every later line is
    // body text.
    struct Case {
        std::string bytes;
        int sourceLines;
        int bodyLines;
    };
    // The seed is fixed and mt19937 gives the same sequence with every standard library, so a
    // failure can be repeated.
    std::mt19937 random(20261221);
    std::string mixed;
    for (int i = 0; i < 100000; ++i)
        mixed += (random() % 3 == 0) ? '\0' : '\r';
    // The lines are counted here without the parser, to give the random case an expectation of its
    // own.
    int mixedLines = 0;
    int mixedFirstEmpty = -1;
    // i goes one past the last byte, so a final line without a CR is counted too. start is where
    // the current line begins, so i == start means that the line is empty.
    for (std::size_t i = 0, start = 0; i <= mixed.size(); ++i) {
        if (i < mixed.size() && mixed[i] != '\r')
            continue;
        // Reaching the end of the input right after a CR is not an empty line, hence the size test
        // here and in the next condition.
        if (i == start && mixedFirstEmpty < 0 && i < mixed.size())
            mixedFirstEmpty = mixedLines;
        if (i < mixed.size() || i > start)
            ++mixedLines;
        start = i + 1;
    }
    // The lines up to and including the first empty one are not body text. A zero byte and three
    // CRs are 3 lines with the first empty one at index 1, so 3 - 1 - 1 = 1 remains. Without an
    // empty line there is no body.
    const int mixedBody = mixedFirstEmpty < 0 ? 0 : mixedLines - mixedFirstEmpty - 1;
    const std::vector<Case> cases = {
        {std::string(1000, '\r') + std::string(1000, '\0') + std::string(1000, '\r'), 2000, 1999},
        {std::string(100000, '\0'), 1, 0},
        {std::string("\0\r\r\r", 4), 3, 1},
        {std::string(100000, '\r'), 100000, 99999},
        {mixed, mixedLines, mixedBody},
    };
    // In the first case 1,000 CRs are 1,000 empty lines, the zero bytes and the next CR are one
    // line, and the other 999 CRs are 999 more: 2,000 lines, of which the first ends the header
    // section. The four-byte string is given its length because a literal alone would stop at its
    // zero byte.
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        testsupport::WriteFile(dir.File("zeros.eml"), c.bytes);
        // Loading the source is enough to refresh the views read below; no separate parse call is
        // made.
        doc.Source().LoadFromFile(dir.File("zeros.eml"));
        EXPECT_EQ(doc.Source().Count(), c.sourceLines);
        EXPECT_EQ(doc.Body().Count(), c.bodyLines);
        // A line of zero bytes ahead of the first empty line lies in the header section, yet it
        // makes no field.
        EXPECT_EQ(doc.Header().Count(), 0);
        EXPECT_EQ(doc.Attachments().Count(), 0);
    }
}

TEST_F(HostileInput, RandomBinaryAndRandomMailFragments)
{
    // Both loops draw from this one generator, so changing the number of draws in the first also
    // changes the messages of the second.
    std::mt19937 random(4242);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 65,535, so an empty message is possible.
        std::string bytes(random() % 65536, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        ExpectSoundViews(bytes);
    }

    // Pieces of real mail strung together at random reach far deeper into the parser than
    // noise does.
    const Strings pieces = {
        "Content-Type: multipart/mixed; boundary=x\n",
        "Content-Type: multipart/alternative; boundary=\"y\"\n",
        "Content-Type: text/plain\n",
        "Content-Type: application/octet-stream; name=\"a.bin\"\n",
        "Content-Type: text/html;\n name=\"=?UTF-8?Q?..=2F..=2Fx?=\"\n",
        "Content-Transfer-Encoding: base64\n",
        "Content-Transfer-Encoding: quoted-printable\n",
        "Content-Transfer-Encoding: x-uuencode\n",
        "Subject: =?ISO-8859-1?Q?caf=E9?= =?UTF-7?B?K0FPay0=?=\n",
        "Date: Mon, 21 Dec 2026 10:00:00 +0100\n",
        "Date: 99999 Foo 70000 99:99:99 -9999\n",
        " folded continuation\n",
        "\n",
        "\r\n",
        "\r",
        "--x\n",
        "--x--\n",
        "--y\n",
        "--y--\n",
        "--\n",
        "begin 644 f.txt\n",
        "begin 6\n",
        "end\n",
        "M\n",
        "M86)C\n",
        "`\n",
        "QUJD\n",
        "QUJ=\n",
        "=3D=\n",
        "abc=\n",
        "\x80\xff\x01\n",
    };
    // With the pieces drawn in any order, a boundary may close before it opens or not at all, a
    // begin line may lack its end, and a folded line may have no field above it.
    for (int round = 0; round < 2000; ++round) {
        std::string message;
        const int count = static_cast<int>(random() % 200);
        for (int i = 0; i < count; ++i)
            message += pieces[random() % pieces.size()];
        ExpectSoundViews(message);
    }
}

TEST_F(HostileInput, AHundredThousandEmptyAttachments)
{
    constexpr int kCount = 100000;
    std::string parts = "Content-Type: multipart/mixed; boundary=\"p\"\n\n";
    std::string blocks = "Subject: files\n\n";
    // A part here ends at the next delimiter, straight after its blank line, and a block has
    // nothing between begin and end, so both kinds hold zero bytes.
    for (int i = 0; i < kCount; ++i) {
        parts += "--p\nContent-Type: application/octet-stream\n\n";
        blocks += "begin 644 e\nend\n";
    }
    parts += "--p--\n";

    Parse(parts);
    ASSERT_EQ(doc.Attachments().Count(), kCount);
    ASSERT_EQ(doc.Body().Count(), kCount);
    // Parts without a name are numbered from 1, so index kCount - 1 has the number 100000.
    EXPECT_EQ(doc.Attachments()[0], "unknow1.bin");
    EXPECT_EQ(doc.Attachments()[kCount - 1], "unknow100000.bin");
    EXPECT_EQ(doc.Body()[kCount - 1], "<attached file:unknow100000.bin APPLICATION/OCTET-STREAM>");
    // ASSERT stops at the first bad attachment instead of reporting up to 100,000 of them.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(doc.GetAttachment(i).Data.Size(), 0u) << i;

    Parse(blocks);
    ASSERT_EQ(doc.Attachments().Count(), kCount);
    ASSERT_EQ(doc.Body().Count(), kCount);
    // The name comes from the begin line, and the marker shows it without a number although
    // 100,000 blocks share it.
    EXPECT_EQ(doc.Body()[kCount - 1], "<included file:e>");
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(doc.GetAttachment(i).Data.Size(), 0u) << i;
}

TEST_F(HostileInput, BoundariesAndNamesOfAMegabyte)
{
    const std::string boundary(kMiB, 'B');
    const std::string name = std::string(kMiB, 'n') + ".pdf";
    for (const bool quoted : {true, false}) {
        const std::string parameter = quoted ? "\"" + boundary + "\"" : boundary;
        std::string m = "Content-Type: multipart/mixed; boundary=" + parameter + "\n\n";
        m += "--" + boundary +
             "\n"
             "Content-Type: application/pdf; name=\"" +
             name +
             "\"\n\n"
             "first\n";
        // Lines that miss the delimiter by one character are part of the body.
        for (int i = 0; i < 50; ++i)
            m += "--" + boundary.substr(1) + "\n";
        m += "--" + boundary +
             " \t\n"  // a delimiter may carry trailing blanks
             "Content-Type: application/pdf;\n"
             " name=" +
             name +
             "\n\n"
             "second\n"
             "--" +
             boundary + "--\n";
        Parse(m);
        ASSERT_EQ(doc.Attachments().Count(), 2) << quoted;
        EXPECT_EQ(doc.GetAttachment(0).FileName, name);
        EXPECT_EQ(doc.GetAttachment(1).FileName, name) << "name= on the folded line";
        // "first" with its CRLF is 7 bytes. A near-miss line is 2 dashes, kMiB - 1 letters and
        // CRLF, which makes kMiB + 3.
        EXPECT_EQ(doc.GetAttachment(0).Data.Size(), 7 + 50 * (kMiB + 3));
        EXPECT_EQ(doc.GetAttachment(1).Data.Bytes(), "second\r\n");
        // The attachment keeps the megabyte name as it was sent. The shortened file name has
        // exactly the limit's length and still ends in its extension, so the cut falls before
        // .pdf.
        const std::string safe = SafeFileName(doc.GetAttachment(0).FileName);
        EXPECT_EQ(safe.size(), kMaxFileNameBytes);
        EXPECT_TRUE(safe.ends_with(".pdf"));
    }
}

TEST_F(HostileInput, ParameterListsOfAMegabyte)
{
    constexpr int kMany = 100000;
    // The sections come in descending order, from 99999 to 0, with one letter each. The letters
    // are equal, so the expected value shows that none is lost, not how they are ordered.
    std::string reversed;
    for (int i = kMany - 1; i >= 0; --i)
        reversed += "; name*" + std::to_string(i) + "=\"a\"";
    std::string folded = "Content-Type: application/pdf;\n";
    for (int i = 0; i < kMany; ++i)
        folded += " x" + std::to_string(i) + "=y;\n";
    folded += " name=\"folded.pdf\"\n";
    struct Case {
        std::string header;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"Content-Type: application/pdf; " + Repeat("p=v; ", kMany) + "name=\"last.pdf\"\n",
         "last.pdf"},
        {"Content-Type: application/pdf" + reversed + "\n", std::string(kMany, 'a')},
        {"Content-Type: application/pdf; name*999999999999=\"x\"\n", "x"},
        {"Content-Disposition: attachment; filename*=UTF-8''" + Repeat("%41", kMiB / 3) + "\n",
         std::string(kMiB / 3, 'A')},
        {"Content-Disposition: attachment; filename*0*=" + Repeat("%", kMiB) + "\n",
         std::string(kMiB, '%')},
        {Repeat("Content-Type: application/pdf;\n name=\"many.pdf\"\n", 10000), "many.pdf"},
        {Repeat("Content-Disposition: attachment; filename=x\n", 10000) +
             "Content-Type: application/pdf\n",
         "x"},
        {folded, "folded.pdf"},
        {"Content-Type: application/pdf; name=\"" + Repeat("\\\"", kMiB / 2) + "\"\n",
         std::string(kMiB / 2, '"')},
    };
    // In the cases above, %41 turns three characters into one A, hence kMiB / 3 of each, while a
    // percent sign without hex digits after it stays as it is. Section 999999999999 does not fit
    // 32 bits and has no lower section before it, yet its value is taken. A backslash with a quote
    // gives one quote, so the result is half as long.
    for (const Case& c : cases) {
        // Each header ends with its own LF, so the LF added here makes the empty line that ends
        // the header section.
        Parse(c.header + "\nbody\n");
        ASSERT_EQ(doc.Attachments().Count(), 1) << c.header.substr(0, 60);
        EXPECT_TRUE(doc.GetAttachment(0).FileName == c.name) << c.header.substr(0, 60);
        EXPECT_EQ(doc.GetAttachment(0).Data.Bytes(), "body\r\n");
    }
}

TEST_F(HostileInput, EncodedWordsOfAMegabyte)
{
    const Base64Payload payload = MakeBase64(kMiB / 4);
    struct Case {
        std::string subject;
        std::string decoded;
    };
    // The divisors, 17 here and 7 below, are the lengths of the repeated pieces, which keeps each
    // text just within a megabyte.
    const std::string unclosed = Repeat("=?ISO-8859-1?Q?a ", kMiB / 17);
    const std::string otherCharset = Repeat("=?x?Q?=", kMiB / 7);
    const std::vector<Case> cases = {
        {"=?UTF-8?B?" + payload.encoded + "?=", payload.decoded},
        {"=?ISO-8859-1?Q?" + Repeat("=E9_", kMiB / 4) + "?=", Repeat("\xc3\xa9 ", kMiB / 4)},
        {"=?UTF-7?Q?+" + Repeat("AOkA6QDp", kMiB / 8) + "-?=", Repeat("\xc3\xa9", 3 * kMiB / 8)},
        {Repeat("=?UTF-8?Q?a?= ", kMiB / 14), std::string(kMiB / 14, 'a') + " "},
        {unclosed, unclosed},
        {otherCharset, otherCharset},
        {Repeat("=?", kMiB / 2), Repeat("=?", kMiB / 2)},
    };
    // Above, =E9_ is four characters for é and a blank, and eight UTF-7 characters give three é,
    // so kMiB / 8 groups give 3 * kMiB / 8. Blanks between adjacent encoded words vanish but the
    // one after the last word stays, hence the single blank at the end. The last three texts come
    // back unchanged.
    for (const Case& c : cases) {
        Parse("Subject: " + c.subject +
              "\n"
              "Content-Type: application/pdf; name=\"" +
              c.subject + "\"\n\nx\n");
        EXPECT_TRUE(doc.Header().Value("SUBJECT") == c.decoded) << c.subject.substr(0, 40);
        ASSERT_EQ(doc.Attachments().Count(), 1);
        EXPECT_TRUE(doc.GetAttachment(0).FileName == c.decoded) << "the name is decoded alike";
    }
}

TEST_F(HostileInput, DatesOfAMegabyte)
{
    const std::string valid = "Mon, 21 Dec 2026 10:00:00 +0100";
    struct Case {
        std::string date;
        bool converts;
    };
    const std::vector<Case> cases = {
        {std::string(kMiB, '7'), false},                  // the day wraps at 16 bits, to 7281
        {"1 " + std::string(kMiB, 'J') + " 2026", true},  // an unknown month is January
        {std::string(kMiB, '\t') + valid, true},
        {valid + std::string(kMiB, ' '), true},
        {"21 Dec 2026 10:00:00 " + std::string(kMiB, 'Z'), true},  // an unknown zone is +0000
        {std::string(kMiB, ',') + " 1 Jan 2026", false},  // the weekday ends at the first comma
        {std::string(kMiB, '-'), false},
    };
    // The 7281 above follows from the remainder: nine times a long run of sevens is -7 modulo
    // 65536, and 9 * 7281 = 65529 is that same remainder.
    for (const Case& c : cases) {
        // The blanks after the colon are not part of the field's text.
        Parse("Date: " + c.date + "\n\nbody\n");
        // GMTDate keeps the text whether or not it converts, trailing blanks included. Only the
        // case that starts with tabs loses anything; elsewhere the search gives 0 and the whole
        // text is compared.
        EXPECT_TRUE(doc.Header().Value("GMTDate") == c.date.substr(c.date.find_first_not_of('\t')));
        // DATE is present exactly when the conversion succeeded.
        EXPECT_EQ(doc.Header().IndexOfName("DATE") >= 0, c.converts) << c.date.substr(0, 40);
        EXPECT_EQ(Body(), Strings{"body"});
    }
}

TEST_F(HostileInput, UuencodeLengthBeyondTheLine)
{
    // "M" announces 45 bytes; positions the line does not hold count 0.
    const std::string announced = std::string("\x86\x18\x61") + std::string(42, '\0');
    Parse(
        "Subject: short lines\n\n"
        "begin 644 short.bin\n"
        "M\n"
        "MAAAA\n"
        "end\n");
    ASSERT_EQ(doc.Attachments().Count(), 1);
    EXPECT_TRUE(doc.GetAttachment(0).Data.Bytes() == std::string(45, '\0') + announced);

    // The same short lines again, now as a whole encoded part instead of a block within text;
    // 100,000 lines announce 4,500,000 bytes.
    std::string attachment =
        "Content-Type: application/octet-stream; name=\"x.bin\"\n"
        "Content-Transfer-Encoding: x-uuencode\n\n"
        "begin 644 x.bin\n";
    for (int i = 0; i < 100000; ++i)
        attachment += "MAAAA\n";
    attachment += "end\n";
    Parse(attachment);
    ASSERT_EQ(doc.Attachments().Count(), 1);
    EXPECT_TRUE(doc.GetAttachment(0).Data.Bytes() == Repeat(announced, 100000));
}

TEST_F(HostileInput, AHundredThousandFoldedLines)
{
    constexpr int kLines = 100000;
    std::string subject = "Subject: start\n";
    std::string to = "To: =?UTF-8?Q?a?=\n";
    for (int i = 0; i < kLines; ++i) {
        subject += " w" + std::to_string(i % 10) + "\n";
        to += "\t=?UTF-8?Q?a?=\n";
    }
    // Unfolding drops the line end and keeps the blank that begins the next line, so the value
    // starts with "start w0 w1".
    std::string expectedSubject = "start";
    for (int i = 0; i < kLines; ++i)
        expectedSubject += " w" + std::to_string(i % 10);

    Parse(subject + to + "X-After: kept\n\ntext\n");
    EXPECT_TRUE(doc.Header().Value("SUBJECT") == expectedSubject);
    EXPECT_TRUE(doc.Header().Value("TO") == std::string(kLines + 1, 'a'))
        << "the blanks between adjacent encoded words are dropped";
    // X-After ends the folded To field but is not listed itself; the two fields are SUBJECT and
    // TO.
    EXPECT_EQ(doc.Header().Count(), 2);
    EXPECT_EQ(Body(), Strings{"text"});
}

TEST_F(HostileInput, AHundredThousandDateLines)
{
    // Each Date line is converted and formatted again; the last one gives the value, the
    // first one the place.
    std::string message = "From: a\n" + Repeat("Date: Mon, 21 Dec 2026 10:00:00 +0000\n", 99999) +
                          "Date: Tue, 22 Dec 2026 10:00:00 +0000\nSubject: s\n\nbody\n";
    Parse(message);
    // The 100,000 Date lines leave a single DATE and GMTDate pair, which makes 4 fields with From
    // and Subject.
    ASSERT_EQ(doc.Header().Count(), 4);
    EXPECT_EQ(doc.Header()[0], "FROM=a");
    EXPECT_TRUE(doc.Header()[1].starts_with("DATE=Tuesday, December 22, 2026 10:00:00"))
        << doc.Header()[1];
    EXPECT_EQ(doc.Header()[2], "GMTDate=Tue, 22 Dec 2026 10:00:00 +0000");
    EXPECT_EQ(doc.Header()[3], "SUBJECT=s");
}
