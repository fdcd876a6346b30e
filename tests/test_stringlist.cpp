#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "classlib/Errors.h"
#include "classlib/Files.h"
#include "MimeDocs.h"
#include "classlib/StringList.h"
#include "support.h"

using namespace mimedocs;
using testsupport::Entries;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct CountingList {
    CountingList()
    {
        list.SetOnChange([this] { ++notified; });
    }
    StringList list;
    int notified = 0;
};

// Loading `name` fails with the open error and leaves a list as it was, with no notification.
void ExpectLoadFailsAndKeepsTheList(const std::string& name)
{
    CountingList counted;
    counted.list.Add("kept");
    counted.notified = 0;
    try {
        counted.list.LoadFromFile(name);
        ADD_FAILURE() << "no error for " << name;
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible d'ouvrir le fichier " + name);
    }
    EXPECT_EQ(Entries(counted.list), std::vector<std::string>{"kept"}) << name;
    EXPECT_EQ(counted.notified, 0) << name;
}

}  // namespace

TEST(StringListLoad, SplitsAtEveryKindOfLineEnd)
{
    struct Case {
        std::string file;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"one\r\n", {"one"}},
        {"one\r", {"one"}},
        {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\r\r", {"", "", ""}},
        {"a\n\rb", {"a", "", "b"}},
        // A zero byte is text like any other (RFC 2045 2.9): only CR and LF end a line.
        {std::string("text\0after zero\nline", 20), {std::string("text\0after zero", 15), "line"}},
        {std::string("\0\r\r", 3), {std::string(1, '\0'), ""}},
        {std::string("\0", 1), {std::string(1, '\0')}},
        {"bytes \xff\x80\x01 kept", {"bytes \xff\x80\x01 kept"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WriteFile(dir.File("m.eml"), c.file);
        CountingList counted;
        counted.list.Add("old");
        counted.notified = 0;
        counted.list.LoadFromFile(dir.File("m.eml"));
        EXPECT_EQ(Entries(counted.list), c.lines) << testing::PrintToString(c.file);
        EXPECT_EQ(counted.notified, 1) << testing::PrintToString(c.file);
    }
}

TEST(StringListLoad, LargeFilesSplitAlikeWhereverTheReadsEnd)
{
    // A file of megabytes is read a piece at a time; a CR LF pair, a bare CR or a zero byte
    // may fall at any place of a piece, and the lines must come out as from one whole text.
    const auto reference = [](const std::string& file) {
        std::vector<std::string> lines;
        const std::string& text = file;
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') {
                line += text[i];
                continue;
            }
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        if (!line.empty())
            lines.push_back(line);
        return lines;
    };
    std::string base;
    for (int i = 0; base.size() < 3 * 1024 * 1024; ++i)
        base += std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)) +
                (i % 5 == 0   ? "\r"
                 : i % 7 == 0 ? "\n"
                              : "\r\n");
    TempDir dir;
    for (std::size_t edge : {std::size_t{64} << 10, std::size_t{256} << 10, std::size_t{1} << 20}) {
        struct Variant {
            const char* what;
            std::string at;  // written over the file from edge - 1 on
        };
        const std::vector<Variant> variants = {
            {"CR LF across", "\r\n"},
            {"bare CR before", "\rx"},
            {"LF before", "\nx"},
            {"CR CR LF across", "\r\r\n"},
            {"zero after", std::string("x\0", 2)},
            {"zero before", std::string("\0x", 2)},
        };
        for (const auto& v : variants) {
            std::string file = base;
            file.replace(edge - 1, v.at.size(), v.at);
            WriteFile(dir.File("big.eml"), file);
            StringList list;
            list.LoadFromFile(dir.File("big.eml"));
            EXPECT_TRUE(Entries(list) == reference(file)) << v.what << " " << edge;
            // Mapped instead of read, the file is split in the same pieces.
            StringList mapped;
            mapped.MapFromFile(dir.File("big.eml"));
            EXPECT_TRUE(Entries(mapped) == reference(file)) << v.what << " " << edge << " mapped";
        }
    }
    // A pipe has no length to size the buffer from: it grows while lines already point into it.
    const std::string piped = base.substr(0, 700 * 1024);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::thread writer([&] { WriteFile(dir.File("pipe"), piped); });
    StringList fromPipe;
    fromPipe.LoadFromFile(dir.File("pipe"));
    writer.join();
    EXPECT_TRUE(Entries(fromPipe) == reference(piped));
    // Ending in a CR, and ending in text with no line end.
    for (const std::string tail : {"\r", "end"}) {
        const std::string file = base + tail;
        WriteFile(dir.File("big.eml"), file);
        StringList list;
        list.LoadFromFile(dir.File("big.eml"));
        EXPECT_TRUE(Entries(list) == reference(file)) << testing::PrintToString(tail);
        StringList mapped;
        mapped.MapFromFile(dir.File("big.eml"));
        EXPECT_TRUE(Entries(mapped) == reference(file)) << testing::PrintToString(tail);
    }
}

// A mapped file that another program truncates while the message is parsed: the pages past
// its new end read as zeros instead of crashing the parse, and the load raises the open
// error and leaves nothing of the file. The cut lands inside a page and on a page boundary.
TEST(StringListLoad, MappedFileTruncatedDuringTheParseRaises)
{
    std::string message =
        "From: a@example.org\r\nSubject: big\r\n"
        "Content-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    for (int i = 0; message.size() < (std::size_t{2} << 20); ++i)
        message += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\n";
    TempDir dir;
    const std::string file = dir.File("big.eml");
    for (const off_t cut : {off_t{0}, off_t{100}, off_t{300000}, off_t{1} << 20}) {
        WriteFile(file, message);
        StringList::SetMapSeam([&] { ASSERT_EQ(::truncate(file.c_str(), cut), 0); });
        TMimeDoc doc;
        try {
            doc.Source().MapFromFile(file);
            ADD_FAILURE() << "no error for a cut at " << cut;
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.what(), std::string(testsupport::kOpenError) + file) << cut;
        }
        StringList::SetMapSeam(nullptr);
        EXPECT_EQ(doc.Source().Count(), 0) << cut;
        EXPECT_EQ(doc.Attachments().Count(), 0) << cut;
    }
}

TEST(StringListLoad, MissingFileOrFolderRaisesAndChangesNothing)
{
    TempDir dir;
    for (const std::string& name : {dir.File("absent.eml"), dir.Path()})
        ExpectLoadFailsAndKeepsTheList(name);
}

// The viewer's load must not hang: a FIFO without a writer, or with one that writes nothing,
// fails as a file that cannot be opened; a pipe whose writer writes reads to its end.
TEST(StringListLoad, BoundedWaitingNeverHangs)
{
    TempDir dir;
    const std::string fifo = dir.File("pipe.eml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto failsToOpen = [&fifo] {
        CountingList counted;
        counted.list.Add("kept");
        counted.notified = 0;
        EXPECT_THROW(counted.list.LoadFromFile(fifo, Waiting::Bounded), EFOpenError);
        EXPECT_EQ(Entries(counted.list), std::vector<std::string>{"kept"});
        EXPECT_EQ(counted.notified, 0);
    };
    failsToOpen();
    const int silent = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(silent, 0);
    failsToOpen();
    ::close(silent);

    // Data that comes in pieces, the first a moment after the open, as from a process
    // substitution whose command is still starting.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::thread writer([&ends] {
        for (const std::string piece : {"Subject: piped\r\n", "\r\nfirst\r\n", "second\r\n"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ASSERT_EQ(::write(ends[1], piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
        }
        ::close(ends[1]);
    });
    StringList piped;
    piped.LoadFromFile("/dev/fd/" + std::to_string(ends[0]), Waiting::Bounded);
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(Entries(piped), (std::vector<std::string>{"Subject: piped", "", "first", "second"}));
    // A regular file reads as ever.
    testsupport::WriteFile(dir.File("plain.eml"), "a\r\nb");
    StringList plain;
    plain.LoadFromFile(dir.File("plain.eml"), Waiting::Bounded);
    EXPECT_EQ(Entries(plain), (std::vector<std::string>{"a", "b"}));
}

TEST(StringListLoad, FromAnOpenDescriptorReadsOnFromWhereItStands)
{
    // As standard input is read: a file someone has read the first line of already, then a
    // descriptor that is not open, whose error names it as given.
    TempDir dir;
    testsupport::WriteFile(dir.File("m.eml"), "read already\nSubject: rest\r\nbody");
    const int fd = ::open(dir.File("m.eml").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // "read already" and its LF take 13 bytes, so reading starts at "Subject".
    ASSERT_EQ(::lseek(fd, 13, SEEK_SET), 13);
    StringList list;
    list.LoadFromDescriptor(fd, "-");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"Subject: rest", "body"}));
    // The descriptor is the caller's: still open.
    EXPECT_EQ(::close(fd), 0);

    list.Add("kept");
    try {
        // Nothing may open a file between the close and this call, or the system could hand out
        // the same number again and the load would succeed.
        list.LoadFromDescriptor(fd, "-");
        FAIL() << "no error for a closed descriptor";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible d'ouvrir le fichier -");
    }
    // The two lines loaded earlier and "kept" survive the failed load.
    EXPECT_EQ(list.Count(), 3);
}

TEST(StringListLoad, DevicesThatNeverEndFailAtOnce)
{
    // A character device reads on for ever: its open fails before any read, and the list is
    // left as it was. A terminal is the exception, which its user ends.
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"})
        ExpectLoadFailsAndKeepsTheList(device);
    const FileDescriptor zero(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
    StringList fromDescriptor;
    EXPECT_THROW(fromDescriptor.LoadFromDescriptor(zero.Get(), "-"), EFOpenError);
}

TEST(StringListLoad, APipeIsReadUpToItsLimit)
{
    // A pipe is read to its end, zero bytes and all, up to its limit (4 GiB; a small one
    // here); a byte more fails the load.
    const std::string text = std::string("a\0b\r\n", 5) + std::string(70000, 'x');
    for (const std::uint64_t limit : {std::uint64_t{text.size()}, std::uint64_t{text.size() - 1}}) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        std::thread writer([&] {
            WriteAll(ends[1], text);
            ::close(ends[1]);
        });
        const FileDescriptor reader(ends[0]);
        if (limit == text.size()) {
            const TextFile read = ReadTextFile(reader.Get(), "-", true, limit);
            EXPECT_EQ(read.Text(), text);
            ASSERT_EQ(read.Lines().size(), 2u);
            EXPECT_EQ(read.Lines()[0], std::string_view("a\0b", 3));
        } else {
            EXPECT_THROW(ReadTextFile(reader.Get(), "-", true, limit), EFOpenError);
            char rest[65536];
            while (::read(reader.Get(), rest, sizeof rest) > 0) {
            }
        }
        writer.join();
    }
}

TEST(StringList, IndexErrorsCarryTheIndex)
{
    StringList list;
    list.Add("a");
    // An exception of another type is not caught here and fails the test.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const EStringListError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // With one entry the only valid index is 0, so the count itself is already out of range.
    EXPECT_EQ(message([&] { list.Get(1); }), "Indice de liste hors limites (1)");
    EXPECT_EQ(message([&] { list.Get(-1); }), "Indice de liste hors limites (-1)");
    EXPECT_EQ(message([&] { list.Put(5, "x"); }), "Indice de liste hors limites (5)");
    EXPECT_EQ(message([&] { list.Objects(2); }), "Indice de liste hors limites (2)");
    EXPECT_EQ(message([&] { list.Delete(1); }), "Indice de liste hors limites (1)");
}

TEST(StringList, NotifiesAfterEachChangeAndOnceForABracket)
{
    CountingList c;
    c.list.Clear();
    EXPECT_EQ(c.notified, 0) << "emptying an empty list is no change";
    c.list.Add("a");
    c.list.AddObject("b", nullptr);
    c.list.Put(0, "A");
    c.list.Delete(1);
    EXPECT_EQ(c.notified, 4);
    c.list.Clear();
    EXPECT_EQ(c.notified, 5);

    c.notified = 0;
    c.list.BeginUpdate();
    c.list.BeginUpdate();
    c.list.Add("x");
    c.list.Add("y");
    c.list.EndUpdate();
    EXPECT_EQ(c.notified, 0) << "only the outermost bracket notifies";
    c.list.EndUpdate();
    EXPECT_EQ(c.notified, 1);

    c.notified = 0;
    c.list.BeginUpdate();
    c.list.EndUpdate();
    EXPECT_EQ(c.notified, 1) << "a bracket notifies even when nothing changed";

    StringList empty;
    CountingList target;
    target.list.Assign(empty);
    // Unlike Clear on an empty list, Assign notifies even when both lists are empty.
    EXPECT_EQ(target.notified, 1);
}

TEST(StringList, AssignCopiesTextsAndObjects)
{
    // These objects live on the stack and the lists hold only their addresses, so a list must not
    // delete them.
    TObject first, second;
    StringList source;
    source.AddObject("one", &first);
    source.Add("");
    source.AddObject("three", &second);

    CountingList copy;
    copy.list.Add("stale");
    copy.notified = 0;
    copy.list.Assign(source);
    EXPECT_EQ(copy.notified, 1);
    EXPECT_EQ(Entries(copy.list), (std::vector<std::string>{"one", "", "three"}));
    EXPECT_EQ(copy.list.Objects(0), &first);
    EXPECT_EQ(copy.list.Objects(1), nullptr);
    EXPECT_EQ(copy.list.Objects(2), &second);

    // Changing and then clearing the source would show up in the copy if the two shared text.
    source.Put(0, "changed");
    source.Clear();
    EXPECT_EQ(copy.list[0], "one") << "the copy owns its text";
}

TEST(StringList, NameValueSetter)
{
    StringList list;
    list.Add("plain line");
    list.SetValue("FROM", "a@example.org");
    list.SetValue("SUBJECT", "Hello");
    list.SetValue("from", "b@example.org");
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"plain line", "from=b@example.org", "SUBJECT=Hello"}))
        << "a name found without regard to case is replaced where it stands";
    EXPECT_EQ(list.Value("Subject"), "Hello");

    list.SetValue("FROM", "");
    list.SetValue("TO", "");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"plain line", "SUBJECT=Hello"}));
    list.SetValue("FROM", "c@example.org");
    EXPECT_EQ(list[2], "FROM=c@example.org") << "after a removal the value goes to the end";

    list.SetValue("SUBJECT", "a=b");
    EXPECT_EQ(list.Value("SUBJECT"), "a=b") << "the name ends at the first '='";
}

TEST(StringList, ManyReplacementsKeepEveryEntry)
{
    // Replaced text is reclaimed from time to time; the other entries must survive it.
    StringList list;
    for (int i = 0; i < 100; ++i)
        list.Add("entry " + std::to_string(i));
    const std::string big(50000, 'x');
    // Each entry is replaced twice, so entry i ends with the text of round 100 + i: entry 0 from
    // round 100, entry 99 from round 199.
    for (int round = 0; round < 200; ++round)
        list.Put(round % 100, big + std::to_string(round));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(list[i], big + std::to_string(100 + i));
    // Deleting the first entry moves the others down by one, so the text of round 199 goes from
    // index 99 to 98 and the added text takes index 99.
    list.Delete(0);
    list.AddOwned(std::string(100000, 'y'));
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list[98], big + "199");
    EXPECT_EQ(list[99], std::string(100000, 'y'));
}
