// The compact line store: lines read from the starts of a loaded text, and lists made of runs
// of those lines.
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FuzzTargets.h"
#include "MimeDocs.h"
#include "classlib/Errors.h"
#include "classlib/Files.h"
#include "classlib/LineSplit.h"
#include "classlib/Lines.h"
#include "classlib/MappedFile.h"
#include "classlib/StringList.h"
#include "support.h"

namespace {

using mimedocs::Lines;
using mimedocs::LineTable;
using mimedocs::StringList;
using testsupport::Entries;
using Strings = std::vector<std::string>;

Strings Read(Lines lines) { return {lines.begin(), lines.end()}; }

const std::vector<std::string> kTexts = {
    "",
    "one line",
    "a\nb\rc\r\nd",
    "ends in a line end\r\n",
    "\r\r\n\n\r\n\r",  // every empty line there is
    std::string("zero\0bytes\r\0\r\n\0", 16),
    "two CR LF at the end\r\n\r\n",
    "lone CR at the end\r",
    "LF\nonly\nand an open last line",
    "CR LF\r\nonly\r\nand an open last line",
};

TEST(LineTable, LinesReadFromTheirStartsAreTheLinesOfTheText)
{
    for (const std::string& text : kTexts) {
        const auto expected = fuzztargets::ReferenceLines(text);
        const LineTable split = mimedocs::SplitLines(text);
        const Lines lines = split.Of(text.data());
        EXPECT_EQ(Read(lines), Strings(expected.begin(), expected.end()))
            << testing::PrintToString(text);
        for (std::size_t first = 0; first <= lines.size(); ++first)
            EXPECT_EQ(Read(lines.subspan(first)),
                      Strings(expected.begin() + first, expected.end()));

        // Starts past the narrow limit move the table to 64 bits, here from each point on.
        for (std::size_t limit = 0; limit <= text.size(); ++limit) {
            LineTable table(limit);
            for (const std::string_view line : expected) {
                const auto start = static_cast<std::size_t>(line.data() - text.data());
                const std::string_view end = std::string_view(text).substr(start + line.size());
                table.Add(start, end.starts_with("\r\n") ? 2 : end.empty() ? 0 : 1);
            }
            table.Finish(text.size(), !text.empty() && text.back() != '\r' && text.back() != '\n');
            ASSERT_EQ(table.Count(), expected.size());
            EXPECT_EQ(Read(table.Of(text.data())), Strings(expected.begin(), expected.end()))
                << "narrow up to " << limit << " in " << testing::PrintToString(text);
        }
    }
}

// The search of a split text for lines that begin with a character finds what a walk over the
// lines finds, from every line on, in every subspan, through 32- and 64-bit starts alike: "-"
// first on a line, inside lines, after every kind of line end, on the first line of a run and
// on an open last line, and in texts without it.
TEST(LineTable, LinesStartingWithACharacterAreThoseAWalkFinds)
{
    std::vector<std::string> texts = kTexts;
    texts.insert(texts.end(), {"-", "a-b\n-c\r-d\r\n-e\r\n\r\n--f", "x\n\n-", "--\r\n--\r\n",
                               "no dash\r\nat all\r\n", "-\n-\n-", "a\r\n-\r\nb-\n",
                               "lone-CR\r-after it", "x-\r\r-"});
    // Past the first lines, which are looked at one by one, the text is searched.
    std::string longer;
    for (int i = 0; i < 30; ++i)
        longer += i % 7 == 6   ? "-dash\r\n"
                  : i % 5 == 4 ? "mid-line\r"
                  : i % 3 == 0 ? "\n"
                               : "plain\n";
    texts.push_back(longer);
    texts.push_back(std::string(20, '\n') + "-" + std::string(20, '\n'));
    texts.push_back(std::string(12, '\n') + "x\r-after a lone CR\r\n" + std::string(12, 'y'));
    auto walk = [](Lines lines, std::size_t from) {
        return lines.FindIf(from,
                            [](std::string_view line) { return !line.empty() && line[0] == '-'; });
    };
    for (const std::string& text : texts) {
        const LineTable split = mimedocs::SplitLines(text);
        LineTable wide(0);
        for (const std::string_view line : split.Of(text.data())) {
            const auto start = static_cast<std::size_t>(line.data() - text.data());
            const std::string_view end = std::string_view(text).substr(start + line.size());
            wide.Add(start, end.starts_with("\r\n") ? 2 : end.empty() ? 0 : 1);
        }
        wide.Finish(text.size(), !text.empty() && text.back() != '\r' && text.back() != '\n');
        for (const Lines all : {split.Of(text.data()), wide.Of(text.data())})
            for (std::size_t first = 0; first <= all.size(); ++first)
                for (std::size_t count = 0; first + count <= all.size(); ++count) {
                    const Lines run = all.subspan(first, count);
                    for (std::size_t from = 0; from <= run.size(); ++from)
                        ASSERT_EQ(run.FindStarting(from, '-'), walk(run, from))
                            << testing::PrintToString(text) << " " << first << "+" << count
                            << " from " << from;
                }
    }
}

// A text longer than the room first made for its lines: its table grows from the lines per
// byte seen, and where the lines come denser than that guess, from a count of the rest. Each
// shape keeps every line, whichever way the table grew.
TEST(LineTable, ATableThatOutgrowsItsRoomKeepsEveryLine)
{
    const std::string sparseThenDense = std::string(4000, 'x') + std::string(6000, '\n');
    const std::string denseThenSparse = std::string(3000, '\n') + std::string(8000, 'y') + "\r\n";
    std::string even;
    for (int i = 0; i < 3000; ++i)
        even += "line " + std::to_string(i) + (i % 2 == 0 ? "\r\n" : "\n");
    for (const std::string& text : {sparseThenDense, denseThenSparse, even}) {
        const auto expected = fuzztargets::ReferenceLines(text);
        const LineTable split = mimedocs::SplitLines(text);
        EXPECT_EQ(split.Count(), expected.size());
        EXPECT_EQ(Read(split.Of(text.data())), Strings(expected.begin(), expected.end()));
    }
}

// A text split on several threads, in parts of a few bytes here, gives the table of the
// one-thread split: each text is shifted behind 0 to 15 bytes so that its CR LFs, lone CRs
// and empty lines fall on every part's edge, in 2 to 8 parts, with room made for no lines
// (every part outgrows its share), for as many as a mail text has, and for more than enough.
TEST(LineTable, ASplitInPartsIsTheOneThreadSplit)
{
    const std::string crlf = "From: a@example.org\r\nSubject: parts\r\n\r\nbody\r\nline\r\n";
    const std::vector<std::string> texts = {
        crlf,
        "bare\nLF\nlines\nof\nevery\nlength\n\n\nx\n",
        "bare\rCR\rlines\r\r\rx\r",
        "mixed\r\nends\nand\rmore\r\n\n\r\r\n\n\rend",
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
        "\n\n\n\n\n\n\n\n\n\n\n\n\n\n",
        "\r\r\r\r\r\r\r\r\r\r\r\r",
        "no final line end\r\nhere\r\nthe last line is open",
        "a lone CR at the end\r\nof it\r",
        "one line far longer than a part: " + std::string(120, 'x') + "\r\nthen\nshort\r",
        std::string(90, 'y'),
        std::string("zero\0bytes\r\0\n\0\r\n\0", 17),
    };
    for (const std::string& base : texts) {
        for (std::size_t shift = 0; shift < 16; ++shift) {
            const std::string text = std::string(shift, '.') + base;
            const LineTable one = mimedocs::SplitLines(text);
            const auto expected = fuzztargets::ReferenceLines(text);
            ASSERT_EQ(Read(one.Of(text.data())), Strings(expected.begin(), expected.end()));
            for (const unsigned threads : {2U, 3U, 5U, 8U}) {
                for (const std::size_t room :
                     {std::size_t{0}, text.size() / 64 + 16, text.size()}) {
                    LineTable parts;
                    parts.Reserve(room);
                    ASSERT_TRUE(mimedocs::SplitLinesInParts(text, parts, {1, threads}))
                        << testing::PrintToString(text) << " in " << threads << ", room " << room;
                    EXPECT_TRUE(parts == one) << testing::PrintToString(text) << " in " << threads
                                              << " parts, room " << room;
                }
            }
        }
    }
    // Too short for two parts, or a table that holds lines already: left to one pass.
    LineTable table;
    table.Reserve(16);
    EXPECT_FALSE(mimedocs::SplitLinesInParts("short\r\n", table, {8, 4}));
    table.Add(0, 2);
    EXPECT_FALSE(mimedocs::SplitLinesInParts(crlf, table, {1, 4}));
}

// A mapped file cut before its split on several threads: a thread that reads past the cut
// gets zero pages from the bus-error handler as the loading thread does, the split ends with
// the lines of what the mapping reads now, and the mapping tells it lost bytes. In 8 parts of
// 128 KiB the cut lies inside the second, which a thread of its own reads (the edges after
// it, read first by this thread, find no line end, so that part runs to the end); the cut
// lands on a page boundary and inside a page.
TEST(LineTable, AMappedFileCutWhileSplitInPartsReadsZeros)
{
    std::string text;
    while (text.size() < (std::size_t{1} << 20))
        text += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\n";
    text.resize(std::size_t{1} << 20);
    testsupport::TempDir dir;
    const std::string file = dir.File("big.eml");
    for (const std::size_t cut : {std::size_t{196608}, std::size_t{200001}}) {
        testsupport::WriteFile(file, text);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const mimedocs::LargeBytes mapping = mimedocs::MapReadOnly(fd, text.size());
        ::close(fd);
        ASSERT_NE(mapping, nullptr);
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(cut)), 0);
        const std::string_view mapped(mapping.get(), text.size());
        LineTable parts;
        parts.Reserve(text.size() / 64 + 16);
        ASSERT_TRUE(mimedocs::SplitLinesInParts(mapped, parts, {text.size() / 8, 8})) << cut;
        EXPECT_FALSE(mimedocs::MappingIntact(mapping.get())) << cut;
        const std::string now(mapped);
        EXPECT_EQ(now.substr(0, cut), text.substr(0, cut));
        EXPECT_EQ(now.find_first_not_of('\0', cut), std::string::npos) << cut;
        EXPECT_TRUE(parts == mimedocs::SplitLines(now)) << cut;
    }
}

// A body of plain lines, some of them Latin-1 (converted to UTF-8, an entry each), and a
// uuencoded file cut out of it: the runs between read as the message's lines.
const std::string kMessage =
    "From: a@example.org\r\n"
    "Content-Type: text/plain; charset=iso-8859-1\r\n"
    "\r\n"
    "first\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\n"
    "caf\xe9\r\n"
    "after one\r\n"
    "na\xefve\r\n"
    "x\r\ny\r\nz\r\nw\r\nv\r\n"
    "begin 644 f.txt\r\n#86)C\r\n`\r\nend\r\n"
    "last\r\nlines\r\nof\r\nthe\r\nbody";

const Strings kBody = {
    "first",        "second", "third", "fourth", "fifth", "caf\xc3\xa9", "after one",
    "na\xc3\xafve", "x",      "y",     "z",      "w",     "v",           "<included file:f.txt>",
    "last",         "lines",  "of",    "the",    "body"};

TEST(LineRuns, BodyReadsAlikeThroughEveryWayIn)
{
    mimedocs::TMimeDoc doc;
    doc.Source().SetText(kMessage);
    ASSERT_EQ(Entries(doc.Body()), kBody);
    ASSERT_EQ(doc.Body().Count(), static_cast<int>(kBody.size()));
    for (int i = 0; i < doc.Body().Count(); ++i)
        EXPECT_EQ(doc.Body()[i], kBody[static_cast<std::size_t>(i)]) << i;
    EXPECT_THROW(doc.Body().Get(doc.Body().Count()), mimedocs::EStringListError);

    StringList copy;
    copy.Assign(doc.Body());
    EXPECT_EQ(Entries(copy), kBody);

    // Source read from a file the same way, and as a list of views (a copy): the same Body.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("m.eml"), kMessage);
    mimedocs::TMimeDoc loaded;
    loaded.Source().LoadFromFile(dir.File("m.eml"));
    EXPECT_EQ(Entries(loaded.Body()), kBody);
    mimedocs::TMimeDoc assigned;
    assigned.SetSource(loaded.Source());
    EXPECT_EQ(Entries(assigned.Body()), kBody);
}

TEST(LineRuns, BodyOutlivesTheSourceItWasReadFrom)
{
    mimedocs::TMimeDoc doc;
    doc.Source().SetText(kMessage);
    // Inside a bracket the Source is gone and not parsed again yet: Body still reads.
    doc.Source().BeginUpdate();
    doc.Source().SetText("Subject: other\r\n\r\nother body");
    EXPECT_EQ(Entries(doc.Body()), kBody);
    doc.Source().EndUpdate();
    EXPECT_EQ(Entries(doc.Body()), Strings{"other body"});
}

// Every change of a list of runs, beside a plain vector of what it should hold.
TEST(LineRuns, EditsOfAListOfRunsKeepEveryEntry)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    StringList source;
    source.SetText(text);
    const auto store = source.SharedLines();
    ASSERT_NE(store, nullptr);
    const Lines all = source.AsOneRun();

    std::mt19937 random(20270104);
    for (int round = 0; round < 50; ++round) {
        StringList list;
        int changes = 0;
        list.SetOnChange([&] { ++changes; });
        Strings model;
        int expectedChanges = 0;
        for (int step = 0; step < 40; ++step) {
            const auto pick = random() % 6;
            if (pick <= 1) {
                const std::size_t first = random() % all.size();
                const std::size_t count = random() % std::min<std::size_t>(12, all.size() - first);
                list.AddRun(all.subspan(first, count), store);
                for (std::size_t i = first; i < first + count; ++i)
                    model.emplace_back(all[i]);
            } else if (pick == 2) {
                list.Add("own " + std::to_string(step));
                model.push_back("own " + std::to_string(step));
            } else if (pick == 3) {
                list.AddOwned(std::string(20000, static_cast<char>('a' + step % 26)));
                model.emplace_back(20000, static_cast<char>('a' + step % 26));
            } else if (pick == 4 && !model.empty()) {
                const std::size_t i = random() % model.size();
                list.Put(static_cast<int>(i), "put " + std::to_string(step));
                model[i] = "put " + std::to_string(step);
            } else if (!model.empty()) {
                const std::size_t i = random() % model.size();
                list.Delete(static_cast<int>(i));
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                continue;
            }
            ++expectedChanges;
            ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
            ASSERT_EQ(Entries(list), model) << "round " << round << " step " << step;
            for (std::size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(list[static_cast<int>(i)], model[i]);
        }
        EXPECT_EQ(changes, expectedChanges);
    }
}

}  // namespace
