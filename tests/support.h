// Helpers shared by the component tests.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MimeDocs.h"
#include "classlib/MimeTable.h"

namespace testsupport {

inline std::string DataPath(const std::string& name)
{
    return std::string(TEST_DATA_DIR) + "/" + name;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> Entries(const mimedocs::TStringList& list)
{
    return {list.Lines().begin(), list.Lines().end()};
}

// A fresh temporary folder, removed with its files at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Tests that name attachments read our small MIME table, not the machine's.
class MimeDocTest : public ::testing::Test {
protected:
    void SetUp() override { mimedocs::SetMimeTypesPath(DataPath("mime.types")); }
    void TearDown() override { mimedocs::SetMimeTypesPath("/etc/mime.types"); }

    // Parses a message given as text (lines end in LF, CR LF or CR).
    void Parse(const std::string& message) { doc.Source().SetText(message); }
    void ParseFile(const std::string& fixture) { doc.Source().LoadFromFile(DataPath(fixture)); }

    std::vector<std::string> Body() const { return Entries(doc.Body()); }
    std::vector<std::string> Header() const { return Entries(doc.Header()); }
    std::vector<std::string> AttachmentNames() const { return Entries(doc.Attachments()); }
    std::string Data(int i) const { return std::string(doc.GetAttachment(i).Data.Bytes()); }

    mimedocs::TMimeDoc doc;
};

}  // namespace testsupport
