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
    TMemoryStream stream;
    stream.Write(std::string("a\0b\r\n\xff", 6));
    WriteFile(dir.File("out.bin"), std::string(1000, 'z'));
    stream.SaveToFile(dir.File("out.bin"));
    EXPECT_EQ(ReadFile(dir.File("out.bin")), std::string("a\0b\r\n\xff", 6));

    TMemoryStream empty;
    empty.SaveToFile(dir.File("empty.bin"));
    EXPECT_EQ(ReadFile(dir.File("empty.bin")), "");
}

TEST(MemoryStream, SaveFailures)
{
    TempDir dir;
    TMemoryStream stream;
    stream.Write("data");
    const std::string target = dir.File("no-such-folder/out.bin");
    try {
        stream.SaveToFile(target);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de créer le fichier " + target);
    }
    try {
        stream.SaveToFile("/dev/full");
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Erreur d'écriture dans le flux");
    }
}
