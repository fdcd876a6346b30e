/*
 * Checks a byte stream held in memory from three sides: saving it to disk, the errors a failed
 * save raises, and growth followed by copying and moving. The tests fill the stream through Write,
 * or through Room and then Commit, and compare it with a string built beside it. Error texts are
 * French and are compared character for character.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "classlib/Errors.h"
#include "classlib/MemoryStream.h"
#include "support.h"

using namespace mimedocs;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(MemoryStream, SaveCreatesOrEmptiesTheFileAndWritesEveryByte)
{
    TempDir dir;
    MemoryStream stream;
    // The explicit length 6 carries the NUL along; a bare literal would stop after the a.
    stream.Write(std::string("a\0b\r\n\xff", 6));
    // The file starts at 1000 bytes, so a save that did not truncate would leave 994 of them
    // behind the six written.
    WriteFile(dir.File("out.bin"), std::string(1000, 'z'));
    stream.SaveToFile(dir.File("out.bin"));
    EXPECT_EQ(ReadFile(dir.File("out.bin")), std::string("a\0b\r\n\xff", 6));

    MemoryStream empty;
    empty.SaveToFile(dir.File("empty.bin"));
    EXPECT_EQ(ReadFile(dir.File("empty.bin")), "");
}

TEST(MemoryStream, SaveFailures)
{
    TempDir dir;
    MemoryStream stream;
    stream.Write("data");
    const std::string target = dir.File("no-such-folder/out.bin");
    try {
        stream.SaveToFile(target);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + target);
    }
    try {
        // This device opens for writing but fails each write with ENOSPC, so the save gets past
        // creation and reaches the write error.
        stream.SaveToFile("/dev/full");
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Erreur d'écriture dans le flux");
    }
}

TEST(MemoryStream, GrowsKeepsItsBytesAndCopiesOrMovesWhole)
{
    // Small writes, room filled by a decoder, and a write of megabytes that goes to storage
    // of its own: every byte stays in order.
    MemoryStream stream;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        // Lengths run from 0 to 6, so empty writes are mixed in.
        const std::string piece(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26));
        stream.Write(piece);
        expected += piece;
    }
    char* room = stream.Room(10);
    std::memcpy(room, "0123456789", 10);
    // Only 4 of the 10 bytes placed in the room are kept; the next write must follow directly
    // after 0123.
    stream.Commit(4);
    expected += "0123";
    const std::string big(5 << 20, '\xee');
    stream.Write(big);
    expected += big;
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes.
    EXPECT_TRUE(stream.Bytes() == expected);

    MemoryStream copy(stream);
    EXPECT_TRUE(copy.Bytes() == expected);
    MemoryStream moved(std::move(stream));
    EXPECT_TRUE(moved.Bytes() == expected);
    EXPECT_EQ(stream.Size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from stream is empty
    stream.Write("again");
    EXPECT_EQ(stream.Bytes(), "again");
    copy = stream;
    EXPECT_EQ(copy.Bytes(), "again");
}
