// Parameter lists of Content-Type and Content-Disposition fields: RFC 2045 5.1 values,
// RFC 2231 extended values and sections. Expectations are written out in UTF-8.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FieldParameters.h"

using namespace mimedocs;

// Quotes and backslash escapes are taken off, and comments are skipped. A semicolon inside quotes
// or a comment separates nothing: in a; q="x; name=inside"; name=outside the value found is
// outside.
TEST(FieldParameters, ValuesAsWritten)
{
    struct Case {
        const char* value;  // the field's text after its colon
        const char* name;
        // No value means that the parameter is absent, which differs from present but empty: name=
        // and name="" both expect an empty string.
        std::optional<std::string> expected;
    };
    // An unquoted value ends at white space, so name=my file.pdf gives my, yet a parenthesis in
    // the middle of one is text, as in report(1).pdf. The first of two equal names wins, and an
    // unclosed quote or comment runs to the end of the field.
    const std::vector<Case> cases = {
        {"MULTIPART/MIXED; BOUNDARY=\"simple boundary\"", "boundary", "simple boundary"},
        {"text/html; name=file.html; charset=\"utf-8\"", "name", "file.html"},
        {"text/html; name=file.html; charset=\"utf-8\"", "charset", "utf-8"},
        {"image/jpeg; Name = \"x.jpg\"", "name", "x.jpg"},
        {"x ;\tname\t=\tv\t; y=z", "name", "v"},
        {"attachment;filename=\"a\\\"b\\\\c.txt\"", "filename", "a\"b\\c.txt"},
        {"a; q=\"x; name=inside\"; name=outside", "name", "outside"},
        {"text/plain; xname=wrong; name=right", "name", "right"},
        {"attachment; filename=a.txt", "name", std::nullopt},
        {"text/plain name=x", "name", std::nullopt},
        {"text/plain; name=\"open.txt", "name", "open.txt"},
        {"text/plain; name=my file.pdf; x=1", "name", "my"},
        {"text/plain; name=\"\"", "name", ""},
        {"text/plain; name=", "name", ""},
        {"a; flag; ; name=v", "name", "v"},
        {"a; name=first; name=second", "name", "first"},
        {"a; name==?UTF-8?B?w6k=?=", "name", "=?UTF-8?B?w6k=?="},
        {"", "name", std::nullopt},
        // Comments (RFC 822 CFWS) stand wherever white space may, nested or holding a ";".
        {"application/pdf; (scan) name=c.pdf", "name", "c.pdf"},
        {"application/pdf; name (the file) = (is) c.pdf (done); x=1", "name", "c.pdf"},
        {"application/pdf (a; name=no); name=yes", "name", "yes"},
        {"a; (one (two) three; name=no) name=yes", "name", "yes"},
        {"a; name=v (x; name=no); y=z", "name", "v"},
        {"a; name=v (x; y=z", "y", std::nullopt},
        {"a; (\\) name=no) name=yes", "name", "yes"},
        {"a; name=\"(not a comment)\"", "name", "(not a comment)"},
        {"a; name=report(1).pdf", "name", "report(1).pdf"},
    };
    for (const Case& c : cases) {
        // The FieldParameters object is a temporary, gone after this statement, so the result must
        // not refer to storage that it owns.
        const auto found = FieldParameters(c.value).Find(c.name);
        // A mismatch has to end the test here, because the code below reads c.expected, which may
        // hold nothing when a parameter is found against expectation.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.value;
        if (found) {
            EXPECT_EQ(found->text, *c.expected) << c.value;
            EXPECT_FALSE(found->extended) << c.value;
        }
    }
}

TEST(FieldParameters, Rfc2231ValuesAndSections)
{
    struct Case {
        const char* value;
        std::string expected;
    };
    // Sections join by number, not by position: filename*1="b", filename*2*=%63 and filename*0="a"
    // give abc, with %63 decoded because its section ends in a star. 4294967296 is 2 to the power
    // 32, which would wrap to 0 in 32 bits and clash with section 0; the result az shows it sorted
    // last. Bytes of an empty or unknown charset stay raw, and broken escapes such as %zz stay as
    // text.
    const std::vector<Case> cases = {
        {"attachment; filename*=UTF-8''%D0%BE%D1%82.pdf", "от.pdf"},
        {"attachment; FileName*=utf-8'ru'%D0%BE%d1%82.pdf", "от.pdf"},
        {"attachment; filename*=iso-8859-1'fr'caf%E9.txt", "café.txt"},
        {"attachment; filename*=koi8-r''%F0%D2%C9%D7%C5%D4.txt", "Привет.txt"},
        {"attachment; filename*=''caf%E9", "caf\xe9"},
        {"attachment; filename*=x-unknown''caf%E9", "caf\xe9"},
        {"attachment; filename*=utf-8''100%25%zz%4", "100%%zz%4"},
        {"attachment; filename*=\"UTF-8''quoted%20value\"", "quoted value"},
        {"attachment; filename*0*=UTF-8''%D0%BE; filename*1=\".pdf\"", "о.pdf"},
        {"attachment; filename*1=\"b\"; filename*2*=%63; filename*0=\"a\"", "abc"},
        {"attachment; filename*0=\"a\"; filename*0=\"x\"; filename*1=\"b\"", "ab"},
        {"attachment; filename*4294967296=\"z\"; filename*0=\"a\"", "az"},
        {"attachment; filename=\"fallback.pdf\"; filename*=UTF-8''real.pdf", "real.pdf"},
        {"attachment; filename*0=\"plain \\\"first\\\"\"", "plain \"first\""},
    };
    for (const Case& c : cases) {
        const auto found = FieldParameters(c.value).Find("filename");
        ASSERT_TRUE(found.has_value()) << c.value;
        EXPECT_EQ(found->text, c.expected) << c.value;
        // The flag is set for numbered sections without a charset too, and when a plain filename
        // stands before the extended one.
        EXPECT_TRUE(found->extended) << c.value;
    }
}

TEST(FieldToken, TypeUpToSemicolonOrWhiteSpace)
{
    EXPECT_EQ(FieldToken("text/plain ; charset=x"), "text/plain");
    EXPECT_EQ(FieldToken("multipart/mixed;boundary=x"), "multipart/mixed");
    EXPECT_EQ(FieldToken(" \ttext/plain"), "text/plain") << "a value folded onto its next line";
    EXPECT_EQ(FieldToken("attachment"), "attachment");
    EXPECT_EQ(FieldToken(""), "");
    EXPECT_EQ(FieldToken("; name=x"), "");
}
