/*
 * Checks how a content type becomes a file extension, by a registry-style key and by a direct
 * call, and how an attachment without a file name builds its display name from that extension.
 * Type names match in any case; an unlisted type gives the caller's default through the key and an
 * empty string through the direct call. The table path is state shared by the whole process, so
 * the test that changes it sets it again at the end.
 */
#include <gtest/gtest.h>

#include "MimeDocs.h"
#include "classlib/MimeTable.h"
#include "support.h"

using namespace mimedocs;

// Named apart from the MimeTable suite below, because GoogleTest does not let TEST and TEST_F
// share one suite name.
class MimeTableTest : public testsupport::MimeDocTest {};

TEST_F(MimeTableTest, RegistryKeyAnswersTheFirstListedExtension)
{
    const std::string key = "\\MIME\\Database\\Content Type\\";
    struct Case {
        std::string keyPath, valueName, expected;
    };
    const std::vector<Case> cases = {
        {key + "text/html", "Extension", ".html"},
        {key + "application/octet-stream", "Extension", ".bin"},
        {key + "application/x-no-extension", "Extension", "default"},
        {key + "image/unknown", "Extension", "default"},
        {key + "TEXT/HTML", "Extension", ".html"},
        {key + "application/vnd.ms-word.document.macroenabled.12", "Extension", ".docm"},
        {key + "text/html", "Other", "default"},
        {"\\Other\\text/html", "Extension", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadRegistryString(RegistryRoot::ClassesRoot, c.keyPath, c.valueName, "default"),
                  c.expected)
            << c.keyPath << " " << c.valueName;
}

TEST_F(MimeTableTest, ExtensionAndDisplayName)
{
    EXPECT_EQ(ExtensionForContentType("IMAGE/PNG"), ".png") << "types match in any case";
    // The table lists some types in mixed case.
    EXPECT_EQ(ExtensionForContentType("APPLICATION/VND.MS-WORD.DOCUMENT.MACROENABLED.12"), ".docm");
    // The trailing blank is not trimmed, so the type matches nothing.
    EXPECT_EQ(ExtensionForContentType("TEXT/PLAIN "), "");
    EXPECT_EQ(ExtensionForContentType(""), "");

    TAttachment named;
    named.FileName = "photo.jpg";
    named.ContentType = "IMAGE/PNG";
    EXPECT_EQ(named.DisplayName(), "photo.jpg");
    TAttachment unnamed;
    unnamed.ContentType = "IMAGE/PNG";
    // The name is "*." plus the extension; ".png" brings its own dot, hence two, and an unlisted
    // type leaves "*." alone.
    EXPECT_EQ(unnamed.DisplayName(), "*..png") << "the stored extension is used as it stands";
    unnamed.ContentType = "APPLICATION/X-UNLISTED";
    EXPECT_EQ(unnamed.DisplayName(), "*.");
}

TEST(MimeTable, MissingTableGivesTheDefault)
{
    SetMimeTypesPath("/nonexistent/mime.types");
    EXPECT_EQ(ExtensionForContentType("text/html"), "");
    // The path outlives this test, so it must not stay on the missing file.
    SetMimeTypesPath("/etc/mime.types");
}
