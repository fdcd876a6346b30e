#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayText.h"
#include "NameCases.h"
#include "SafeFileName.h"
#include "support.h"

using mimedocs::kMaxFileNameBytes;
using mimedocs::NumberedFileName;
using mimedocs::SafeFileName;
using mimedocs::SavedFileName;
using testsupport::Repeat;

namespace {

// True when `text` does not end inside a UTF-8 sequence (no check beyond that).
bool EndsOnCharacter(const std::string& text)
{
    int continuation = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const auto c = static_cast<unsigned char>(*it);
        if ((c & 0xC0) == 0x80) {
            ++continuation;
            continue;
        }
        const int expected = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        return continuation == expected;
    }
    return continuation == 0;
}

struct NameCase {
    std::string given;
    std::string safe;
};

class SavedNames : public testsupport::MimeDocTest {};

}  // namespace

TEST(SafeFileName, KeepsOnlyAHarmlessLastComponent)
{
    const std::vector<NameCase> cases = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Windows\\x.exe", "x.exe"},
        {"/abs/path", "path"},
        {"mixed/dir\\name.txt", "name.txt"},
        {"a\x01"
         "b",
         "ab"},
        {"tab\tand\x7f"
         "del",
         "taband"
         "del"},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"dir/", ""},
        {"dir\\..", ""},
        {"a/.", ""},
        // Control characters cannot hide a separator or make up "..".
        {".\x01.", ""},
        {"..\x1f/x", "x"},
        {"\x02\x03", ""},
        {"..hidden", "..hidden"},
        {".profile", ".profile"},
        {"...", "..."},
        {"r\xc3\xa9sum\xc3\xa9.pdf", "r\xc3\xa9sum\xc3\xa9.pdf"},
        {"\xd0\xb4\xd0\xb0/\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt",
         "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt"},
        {"caf\xe9.txt", "caf\xe9.txt"},  // 8-bit names pass as their bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.given), c.safe) << "given: " << c.given;
}

TEST(SafeFileName, CutsLongNamesToTheFileSystemLimit)
{
    const std::vector<NameCase> cases = {
        {Repeat("a", 255), Repeat("a", 255)},
        {Repeat("a", 1000) + ".pdf", Repeat("a", 251) + ".pdf"},
        {Repeat("a", 1000), Repeat("a", 255)},
        {"dir/" + Repeat("b", 300) + ".tar.gz", Repeat("b", 300).substr(0, 252) + ".gz"},
        // Two-byte characters: 251 bytes of stem leave room for 125 of them.
        {Repeat("\xc3\xa9", 200) + ".txt", Repeat("\xc3\xa9", 125) + ".txt"},
        // Three-byte characters fill the 255 bytes exactly, four-byte ones leave three.
        {Repeat("\xe4\xb8\xad", 100), Repeat("\xe4\xb8\xad", 85)},
        {Repeat("\xf0\x9f\x93\xa7", 100), Repeat("\xf0\x9f\x93\xa7", 63)},
        // An "extension" that long is no extension: the name is cut as a whole.
        {"a." + Repeat("x", 300), "a." + Repeat("x", 253)},
    };
    for (const auto& c : cases) {
        const std::string safe = SafeFileName(c.given);
        EXPECT_EQ(safe, c.safe) << "given " << c.given.size() << " bytes";
        EXPECT_LE(safe.size(), kMaxFileNameBytes);
        EXPECT_TRUE(EndsOnCharacter(safe));
    }
}

TEST(SafeFileName, NumberedNamesGoBeforeTheExtension)
{
    struct NumberCase {
        std::string name;
        int number;
        std::string numbered;
    };
    const std::vector<NumberCase> cases = {
        {"report.pdf", 1, "report-1.pdf"},
        {"report.pdf", 12, "report-12.pdf"},
        {"archive.tar.gz", 2, "archive.tar-2.gz"},
        {"README", 3, "README-3"},
        {".profile", 1, ".profile-1"},
        {"attachment-4", 1, "attachment-4-1"},
        {Repeat("a", 251) + ".pdf", 7, Repeat("a", 249) + "-7.pdf"},
        {Repeat("\xc3\xa9", 127), 1, Repeat("\xc3\xa9", 126) + "-1"},
    };
    for (const auto& c : cases) {
        const std::string numbered = NumberedFileName(c.name, c.number);
        EXPECT_EQ(numbered, c.numbered) << c.name << " " << c.number;
        EXPECT_LE(numbered.size(), kMaxFileNameBytes);
    }
}

// The names of tests/data/saved-names.eml as the document gives them, as the listing shows
// them, and as they are saved: the same table drives mimedump's and the viewer's tests.
TEST_F(SavedNames, TheTableEveryFrontEndShares)
{
    ParseFile("saved-names.eml");
    const auto& cases = testsupport::SavedNameCases();
    ASSERT_EQ(doc.Attachments().Count(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const int index = static_cast<int>(i);
        EXPECT_EQ(doc.GetAttachment(index).FileName, c.given) << c.label;
        EXPECT_EQ(mimedocs::DisplayText(doc.Attachments()[index]), c.listed) << c.label;
        EXPECT_EQ(SavedFileName(c.given), c.saved) << c.label;
        EXPECT_EQ(mimedocs::ExtractedFileName(c.given, index),
                  c.saved.empty() ? "attachment-" + std::to_string(i + 1) : c.saved)
            << c.label;
    }
}

TEST(SavedFileName, DropsWhatCouldDisguiseAName)
{
    const std::vector<NameCase> cases = {
        // Every bidirectional formatting character, and the C1 controls at both ends.
        {"a\u200eb\u200fc\u202ad\u202be\u202cf\u202dg\u202eh\u2066i\u2067j\u2068k\u2069l.txt",
         "abcdefghijkl.txt"},
        {"\u0080x\u009f.txt", "x.txt"},
        // Line separators and invisible characters anywhere; joiners at the ends only.
        {"\ufeff\u200ba\u2028b\u2029c\u2060d\u061c.txt", "abcd.txt"},
        {"\u200c\u200d\u200ca\u200cb\u200dc.txt\u200d\u200c", "a\u200cb\u200dc.txt"},
        {"\u200d\u200c", ""},
        // Their neighbours stay.
        {"\u00a0\u200d\u2027\u206a\u2061\u061b\ufeef.txt",
         "\u00a0\u200d\u2027\u206a\u2061\u061b\ufeef.txt"},
        // What is left may be a name that is none.
        {".\u202e.", ""},
        {"\u202e", ""},
        // Names are shown (and saved) in UTF-8.
        {"\xe9t\xe9.txt", "\u00e9t\u00e9.txt"},
        {"\x80.txt", "\u20ac.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedFileName(c.given), c.safe) << c.given;
}

TEST(SavedFileName, StaysWithinTheLimitOnceShownInUtf8)
{
    // 255 Latin-1 bytes grow to 510 in UTF-8; windows-1252 bytes such as the euro sign to
    // three each.
    const std::string latin1 = SavedFileName(std::string(251, '\xe9') + ".txt");
    EXPECT_EQ(latin1, Repeat("\u00e9", 125) + ".txt");
    const std::string euros = SavedFileName(std::string(300, '\x80'));
    EXPECT_EQ(euros, Repeat("\u20ac", 85));
    EXPECT_LE(euros.size(), kMaxFileNameBytes);
}

TEST(SavedFileName, WindowsDeviceNamesGetAnUnderscore)
{
    const std::vector<NameCase> cases = {
        {"CON", "_CON"},
        {"prn.txt", "_prn.txt"},
        {"Aux.tar.gz", "_Aux.tar.gz"},
        {"nUl", "_nUl"},
        {"COM1.log", "_COM1.log"},
        {"com9", "_com9"},
        {"LPT5.doc", "_LPT5.doc"},
        // Windows ignores blanks before the dot.
        {"NUL .txt", "_NUL .txt"},
        {"../con.pdf", "_con.pdf"},
        // Names that only look like them.
        {"COM0", "COM0"},
        {"COM10.txt", "COM10.txt"},
        {"LPT", "LPT"},
        {"console.txt", "console.txt"},
        {"my.con", "my.con"},
        {"CONS", "CONS"},
        {".nul", ".nul"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavedFileName(c.given), c.safe) << c.given;
    // The underscore still leaves the name within the limit.
    const std::string longDevice = SavedFileName("CON." + Repeat("x", 251));
    EXPECT_EQ(longDevice.size(), kMaxFileNameBytes);
    EXPECT_TRUE(longDevice.starts_with("_CON."));
}
