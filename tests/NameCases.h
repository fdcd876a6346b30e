// One table of attachment names for every front end: the names in
// tests/data/saved-names.eml, one attachment each and in this order, with the name the
// listing shows and the saved name (the save dialog's proposal and the name mimedump
// --extract writes, which writes "attachment-N" where the saved name is empty).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct NameCase {
    std::string label;
    std::string given;   // the file name as the message gives it, once decoded
    std::string listed;  // as the listing shows it (UTF-8)
    std::string saved;   // the saved name (UTF-8), empty when nothing usable is left
    // As mimedump's text listing prints it, control characters as pictures; empty when that
    // is `listed`.
    std::string printed = {};
};

inline std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

inline const std::vector<NameCase>& SavedNameCases()
{
    static const std::vector<NameCase> cases = {
        {"latin-1", std::string("caf\xe9.pdf"), std::string("caf\xc3\xa9.pdf"),
         std::string("caf\xc3\xa9.pdf")},
        {"utf-8", std::string("r\xc3\xa9sum\xc3\xa9.txt"), std::string("r\xc3\xa9sum\xc3\xa9.txt"),
         std::string("r\xc3\xa9sum\xc3\xa9.txt")},
        {"encoded word", std::string("\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt"),
         std::string("\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt"),
         std::string("\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt")},
        {"encoded word climbing out", std::string("../../etc/passwd"),
         std::string("../../etc/passwd"), std::string("passwd")},
        {"folders", std::string("../../tmp/evil name.sh"), std::string("../../tmp/evil name.sh"),
         std::string("evil name.sh")},
        {"control characters", std::string("tab\x09here\x01.txt"),
         std::string("tab\x09here\x01.txt"), std::string("tabhere.txt"),
         std::string("tab\xe2\x90\x89here\xe2\x90\x81.txt")},
        {"parent folder", std::string(".."), std::string(".."), std::string("")},
        {"right-to-left override", std::string("invoice\xe2\x80\xaetxt.exe"),
         std::string("invoice\xe2\x80\xaetxt.exe"), std::string("invoicetxt.exe")},
        {"C1 control in UTF-8", std::string("next\xc2\x85line.txt"),
         std::string("next\xc2\x85line.txt"), std::string("nextline.txt"),
         std::string("next\xef\xbf\xbdline.txt")},
        {"C1 control from windows-1252",
         std::string("odd\x81"
                     "byte.txt"),
         std::string("odd\xc2\x81"
                     "byte.txt"),
         std::string("oddbyte.txt"),
         std::string("odd\xef\xbf\xbd"
                     "byte.txt")},
        {"300 ASCII bytes", Repeat("x", 296) + ".pdf", Repeat("x", 296) + ".pdf",
         Repeat("x", 251) + ".pdf"},
        {"300 Latin-1 bytes", Repeat("\xe9", 296) + ".txt", Repeat("\xc3\xa9", 296) + ".txt",
         Repeat("\xc3\xa9", 125) + ".txt"},
        // U+061C, U+2028, U+2029, U+200B, U+2060 and U+FEFF go wherever they are.
        {"hidden marks and separators", "bad\u061cname\u2028\u2029\u200b\u2060\ufeff.txt",
         "bad\u061cname\u2028\u2029\u200b\u2060\ufeff.txt", "badname.txt"},
        // A Persian word with its non-joiner and an emoji sequence keep their joiners inside.
        {"joiners at the ends",
         "\u200d\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645-\U0001F469\u200d\U0001F4BB.txt\u200c",
         "\u200d\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645-\U0001F469\u200d\U0001F4BB.txt\u200c",
         "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645-\U0001F469\u200d\U0001F4BB.txt"},
        {"device name", std::string("CON"), std::string("CON"), std::string("_CON")},
        {"device name in lower case with extensions", std::string("nul.tar.gz"),
         std::string("nul.tar.gz"), std::string("_nul.tar.gz")},
        {"numbered device name", std::string("Lpt9.txt"), std::string("Lpt9.txt"),
         std::string("_Lpt9.txt")},
        {"no device name", std::string("COM10.txt"), std::string("COM10.txt"),
         std::string("COM10.txt")},
    };
    return cases;
}

}  // namespace testsupport
