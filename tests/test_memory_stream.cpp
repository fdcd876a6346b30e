#include <algorithm>
#include <thread>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "classlib/Errors.h"
#include "classlib/MemoryStream.h"
#include "classlib/PagesAhead.h"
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

namespace {

int ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A save over a file replaces it whole: the new bytes under the old mode, nothing else left in
// the folder; a link stays a link to the replaced file; a new file gets the umask's mode; a
// device is written to as it is.
TEST(MemoryStream, SaveReplacesAFileWholeAndKeepsItsMode)
{
    TempDir dir;
    MemoryStream stream;
    stream.Write("new bytes");
    WriteFile(dir.File("old.bin"), std::string(3000, 'o'));
    ASSERT_EQ(::chmod(dir.File("old.bin").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("old.bin", dir.File("link.bin").c_str()), 0);

    stream.SaveToFile(dir.File("old.bin"));
    EXPECT_EQ(ReadFile(dir.File("old.bin")), "new bytes");
    EXPECT_EQ(ModeOf(dir.File("old.bin")), 0640);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.bin", "old.bin"}));

    MemoryStream other;
    other.Write("through the link");
    other.SaveToFile(dir.File("link.bin"));
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("link.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir.File("old.bin")), "through the link");
    EXPECT_EQ(ModeOf(dir.File("old.bin")), 0640);

    const mode_t mask = ::umask(027);
    stream.SaveToFile(dir.File("fresh.bin"));
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir.File("fresh.bin")), 0640);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fresh.bin", "link.bin", "old.bin"}));

    stream.SaveToFile("/dev/null");
}

// Where the folder takes no new file, a file that may be written is written in place, and a
// new name fails as it did; run as nobody, for whom the folder's mode counts.
TEST(MemoryStream, SaveInAFolderThatTakesNoNewFileWritesInPlace)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string folder = dir.File("closed");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteFile(folder + "/open.bin", std::string(3000, 'o'));
    ASSERT_EQ(::chmod((folder + "/open.bin").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        MemoryStream stream;
        stream.Write("in place");
        try {
            stream.SaveToFile(folder + "/open.bin");
        } catch (...) {
            ::_exit(11);
        }
        try {
            stream.SaveToFile(folder + "/new.bin");
            ::_exit(12);
        } catch (const EFCreateError&) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(folder + "/open.bin"), "in place");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"open.bin"});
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

// Pages made ready on another thread while a writer fills the buffer from its front, and over
// a buffer written before: every byte written stays what it was written as.
TEST(PagesAhead, WhatIsWrittenStays)
{
    constexpr std::size_t kSize = std::size_t{24} << 20;
    auto byte = [](std::size_t i) { return static_cast<char>((i * 131 + i / 4096) & 0xFF); };
    const std::unique_ptr<char[]> fresh(new char[kSize]);
    {
        const PagesAhead ahead(fresh.get(), kSize);
        for (std::size_t i = 0; i < kSize; ++i)
            fresh[i] = byte(i);
    }
    std::vector<char> written(kSize);
    for (std::size_t i = 0; i < kSize; ++i)
        written[i] = byte(i);
    {
        const PagesAhead ahead(written.data() + 3, kSize - 5);
        // Time for the thread to go over all of it, which takes it a few milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    for (std::size_t i = 0; i < kSize; i += 997) {
        ASSERT_EQ(fresh[i], byte(i)) << i;
        ASSERT_EQ(written[i], byte(i)) << i;
    }
}
