/*
 * Checks the decoding of encoded words in header text to UTF-8, and the UTF-7 decoder on its own.
 * Each test hands a table of inputs, expected bytes and reasons to one helper, together with the
 * function to call, and the helper compares every row. The rows share no state, so their order
 * does not matter. The tables go from single words in many charsets to the text around them, then
 * to neighbouring words, which interact through dropped white space and joined bytes, and to
 * broken words, which must come back as written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/HeaderWords.h"

using namespace mimedocs;
using namespace std::string_literals;

namespace {

struct Case {
    std::string input;
    // A std::string and not a C string, so that a zero byte counts: "a\0b"s has three bytes, while
    // the same literal without the s suffix would end after the a.
    std::string expected;
    const char* why;
};

// The decoder is passed as a plain function pointer, so a function tested here must take one
// std::string_view and return a std::string. A failing row is reported with its reason and input,
// and the rows after it still run.
void ExpectAll(const std::vector<Case>& cases, std::string (*decode)(std::string_view))
{
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.input), c.expected) << c.why << "\n  input: " << c.input;
}

}  // namespace

TEST(DecodeHeaderWords, WordsOfEveryCharsetBecomeUtf8)
{
    // In the last row the space in "Café crème" comes from the underscore that opens the second
    // word; the blank between the two words is dropped. The word with an unknown charset keeps
    // even its =E9 undecoded.
    ExpectAll(
        {
            {"=?ISO-8859-1?Q?Caf=E9_cr=E8me?=", "Café crème", "ISO-8859-1"},
            {"=?iso-8859-2?Q?=AF=F3=B3ta_=B3=F3d=BC?=", "Żółta łódź", "ISO-8859-2"},
            {"=?ISO-8859-5?B?v+DY0tXi?=", "Привет", "ISO-8859-5"},
            {"=?iso-8859-7?B?yuHr5+zd8eE=?=", "Καλημέρα", "ISO-8859-7"},
            {"=?ISO-8859-15?Q?Prix:_5_=A4?=", "Prix: 5 €", "ISO-8859-15"},
            {"=?windows-1250?Q?P=F8=EDli=9A?=", "Příliš", "windows-1250"},
            {"=?windows-1251?B?0uXs4CDv6PH87OA=?=", "Тема письма", "windows-1251"},
            {"=?windows-1252?Q?=93Smart=94_quotes?=", "“Smart” quotes", "windows-1252"},
            {"=?KOI8-R?B?/NTPINPPz8Ldxc7JxQ==?=", "Это сообщение", "KOI8-R"},
            {"=?koi8-u?B?9cvSwafOwQ==?=", "Україна", "KOI8-U"},
            {"=?gb2312?B?1tDOxNb3zOI=?=", "中文主题", "GB2312, read as GBK"},
            {"=?GBK?B?vPLM5dbQzsQ=?=", "简体中文", "GBK"},
            {"=?gb18030?B?lTKCNtfW?=", "𠀀字", "GB18030, a four-byte character"},
            {"=?big5?B?pKSk5bZspfM=?=", "中文郵件", "Big5"},
            {"=?Shift_JIS?B?k/qWe4zq?=", "日本語", "Shift_JIS"},
            {"=?EUC-JP?B?xvzL3Ljs?=", "日本語", "EUC-JP"},
            {"=?ISO-2022-JP?B?GyRCRnxLXDhsJE43b0w+GyhC?=", "日本語の件名", "ISO-2022-JP"},
            {"=?EUC-KR?B?x9Gxub7u?=", "한국어", "EUC-KR"},
            {"=?ks_c_5601-1987?B?x9Gxub7u?=", "한국어", "an Outlook label of Windows-949"},
            {"=?US-ASCII?Q?Test_QP_Subject=21?=", "Test QP Subject!", "US-ASCII"},
            {"=?UTF-8?B?R3LDvMOfZSDwn5GL?=", "Grüße 👋", "UTF-8"},
            {"=?UTF-7?Q?Gr+APwA3w-e?=", "Grüße", "UTF-7"},
            {"=?X-UNKNOWN?Q?caf=E9?=", "=?X-UNKNOWN?Q?caf=E9?=",
             "an unknown charset stays as written"},
            {"=?UTF-8?Q?Caf=C3=A9?= =?ISO-8859-1?Q?_cr=E8me?=", "Café crème",
             "a UTF-8 word and an ISO-8859-1 word make one UTF-8 value"},
        },
        DecodeHeaderWords);
}

TEST(DecodeHeaderWords, TextAroundWordsAndBytesKeptAsTheyAre)
{
    // The bytes C3 A9 in an ISO-8859-1 word are valid UTF-8 and are taken as such, while a lone E9
    // is not and converts from Latin-1. The same two bytes labelled KOI8-R convert by their label
    // to two other characters. The literal of the empty word is split because its halves, written
    // as one, would hold the trigraph for a number sign.
    ExpectAll(
        {
            {"Plain subject, no words", "Plain subject, no words", "no encoded word"},
            {"", "", "empty text"},
            {"Re: =?UTF-8?Q?r=C3=A9union?= demain", "Re: r\xC3\xA9union demain", "word amid text"},
            {"=?UTF-8?Q?"
             "?=",
             "", "empty encoded text"},
            {"=?iso-8859-1?q?caf=e9?=", "caf\xC3\xA9", "lower-case charset, letter and hex"},
            {"=?utf-8?b?w6k?=", "\xC3\xA9", "lower-case UTF-8 B word without padding"},
            {"=?UTF-8*en?Q?hi?=", "hi", "charset with an RFC 2231 language tag"},
            {"=?ISO-8859-1*fr?Q?=E9?=", "\xC3\xA9", "language tag on another charset"},
            {"=?UTF-8?Q?caf=E9?=", "caf\xEF\xBF\xBD", "an invalid byte in a UTF-8 word is U+FFFD"},
            {"=?ISO-8859-1?Q?caf=C3=A9?=", "caf\xC3\xA9",
             "mislabelled: UTF-8 bytes in a Latin-1 word"},
            {"=?KOI8-R?Q?=C3=A9?=", "\xD1\x86\xE2\x95\x98", "other labels always convert"},
            {"=?Shift_JIS?B?gg==?=", "\xEF\xBF\xBD", "an invalid byte is U+FFFD"},
            {"caf\xE9 =?UTF-8?Q?a?=", "caf\xE9 a", "raw 8-bit text outside words stays"},
        },
        DecodeHeaderWords);
}

TEST(DecodeHeaderWords, QWordUnderscoresAndEscapes)
{
    // Underscores must become spaces before or while the escapes are decoded. Done afterwards,
    // snake=5Fcase_name would lose its real underscore and read "snake case name".
    ExpectAll(
        {
            {"=?UTF-8?Q?snake=5Fcase_name?=", "snake_case name", "_ is a space, =5F an underscore"},
            {"=?UTF-8?Q?a__b?=", "a  b", "every underscore"},
            {"=?UTF-8?Q?50=?=", "50=", "a final = is kept, not a soft break of the word"},
            {"=?UTF-8?Q?a=3Db=3dc?=", "a=b=c", "escapes of either case"},
            {"=?UTF-8?Q?a=ZZb?=", "a=ZZb", "= without two hex digits stays"},
            {"=?UTF-8?Q?a=00b?=", "a\0b"s, "=00 gives a zero byte"},
            {"=?UTF-8?Q?line?=", "line", "no line break added at the end"},
        },
        DecodeHeaderWords);
}

TEST(DecodeHeaderWords, WhiteSpaceBetweenAdjacentDecodedWordsIsDropped)
{
    // White space is dropped only when the words on both sides of it decode. In the first row the
    // space of "Hello World" is part of the second word's encoded text, so it survives.
    ExpectAll(
        {
            {"=?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IFdvcmxk?=", "Hello World", "one space"},
            {"=?ISO-8859-1?Q?a?=  \t =?ISO-8859-1?Q?b?=", "ab", "spaces and tabs"},
            {"=?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=", "ab", "a fold left in the text"},
            {"=?UTF-8?Q?a?==?UTF-8?Q?b?=", "ab", "no space at all"},
            {"=?UTF-8?Q?a?= =?ISO-8859-1?Q?b?= =?utf-8?q?c?=", "abc",
             "three words, mixed charsets"},
            {"=?UTF-8?Q?a?= and =?UTF-8?Q?b?=", "a and b", "words with text between"},
            {"  =?UTF-8?Q?a?=  ", "  a  ", "white space before the first and after the last"},
            {"=?X-UNKNOWN?Q?x?= =?UTF-8?Q?b?=", "=?X-UNKNOWN?Q?x?= b",
             "kept next to an undecoded word"},
            {"=?UTF-8?Q?a?= =?X-UNKNOWN?Q?x?=", "a =?X-UNKNOWN?Q?x?=",
             "kept before an undecoded word"},
            {"=?UTF-8?Q?a?= =?UTF-8?X?x?= =?UTF-8?Q?b?=", "a =?UTF-8?X?x?= b",
             "kept around a malformed word"},
            {"=?ISO 8859-1?Q?caf=E9?= =?UTF-8?Q?b?=", "=?ISO 8859-1?Q?caf=E9?= b",
             "a charset with a blank makes no word"},
        },
        DecodeHeaderWords);
}

// Bytes of neighbouring words with the same charset are joined first and converted afterwards.
// caf=C3 and =A9 give C3 A9, which is one é; converted one by one, each half would be an invalid
// byte. The charset names compare without regard to case, and Q and B may mix, since both are
// undone before the joining.
TEST(DecodeHeaderWords, AdjacentWordsOfOneCharsetAreOneRunOfBytes)
{
    // In the UTF-16 row the words hold the bytes 00 and 63, which only together make the unit for
    // c. In the ISO-2022-JP row the shift made by the escape has to last into the next word. A
    // change of charset or text between the words ends the run, so the FF in the UTF-8 word cannot
    // affect the ISO word after it.
    ExpectAll(
        {
            {"=?UTF-8?Q?caf=C3?= =?UTF-8?Q?=A9?=", "caf\xC3\xA9", "a UTF-8 character split"},
            {"=?UTF-8?Q?caf=C3?= =?utf-8?B?qQ==?=", "caf\xC3\xA9", "labels of any case, Q then B"},
            {"=?Shift_JIS?B?kw==?= =?Shift_JIS?B?+pZ7?=", "\u65E5\u672C",
             "a Shift_JIS character split"},
            {"=?ISO-2022-JP?B?GyRC?= =?ISO-2022-JP?B?RnxLXBsoQg==?=", "\u65E5\u672C",
             "an ISO-2022-JP escape in one word, its characters in the next"},
            {"=?utf-16be?B?AA==?=\r\n =?utf-16be?B?Yw==?=", "c", "a UTF-16 unit split by a fold"},
            {"=?UTF-8?Q?caf=C3?= x =?UTF-8?Q?=A9?=", "caf\uFFFD x \uFFFD",
             "words with text between are runs of their own"},
            {"=?utf-8?Q?bad=FF?= =?iso-8859-1?Q?caf=E9?=", "bad\uFFFDcaf\xC3\xA9",
             "a broken UTF-8 word spoils nothing around it"},
            {"=?UTF-8?Q?=C3=A9?= =?UTF-8?Q?=FF?= =?UTF-8?Q?=C3=A9?=", "\xC3\xA9\uFFFD\xC3\xA9",
             "one invalid byte in a run"},
            {"=?ISO-8859-1?Q?=C3?= =?ISO-8859-1?Q?=A9?=", "\xC3\xA9",
             "mislabelled UTF-8 across two Latin-1 words"},
            {"=?UTF-7?Q?+AOk?= =?UTF-7?Q?-x?=", "\xC3\xA9x", "a UTF-7 run across two words"},
        },
        DecodeHeaderWords);
}

TEST(DecodeHeaderWords, MalformedWordsStayAndDecodingGoesOn)
{
    // After a start that makes no word, the search has to go on just behind it and not behind the
    // whole broken piece: in =?=?UTF-8?Q?x?= the first =? is copied as text and the word inside
    // still decodes to x. Rows that end within a word's head must come back unchanged, without a
    // read past the end of the text.
    ExpectAll(
        {
            {"=?UTF-8?X?abc?= =?UTF-8?Q?ok?=", "=?UTF-8?X?abc?= ok", "unknown encoding letter"},
            {"=?ISO-8859-1?Q?a?= =?bogus =?ISO-8859-1?Q?b?=", "a =?bogus b",
             "no ?X? after the charset"},
            {"=?ISO-8859-1 =?UTF-8?Q?b?=", "=?ISO-8859-1 b", "charset never closed"},
            {"=?=?UTF-8?Q?x?=", "=?x", "a word start inside a broken one"},
            {"=?UTF-8?Q?abc", "=?UTF-8?Q?abc", "no closing ?="},
            {"x =?UTF-8?Q?a?= =?UTF-8?Q?abc", "x a =?UTF-8?Q?abc",
             "a good word, then an unclosed one"},
            {"=?UTF-8?Q", "=?UTF-8?Q", "text ends in the word's head"},
            {"=?UTF-8?Q?", "=?UTF-8?Q?", "text ends after the head"},
            {"=?", "=?", "word start alone"},
            {"=?ISO-8859-1?X?a?= =?ISO-8859-1?Q?b?= =?UTF-7?Q?+AOk-?=",
             "=?ISO-8859-1?X?a?= b\xC3\xA9",
             "a bad ISO word does not stop later ISO or UTF-7 words"},
        },
        DecodeHeaderWords);
}

TEST(DecodeHeaderWords, EncodedTextRunsToTheNextClosingAnywhere)
{
    // The encoded text is not ended by a blank or by the next "=?": the word takes the
    // words after it along up to the next "?=".
    ExpectAll(
        {
            {"=?ISO-8859-1?Q?a =?ISO-8859-1?Q?b?= c", "a =?ISO-8859-1?Q?b c", "Q word runs on"},
            {"=?UTF-8?B?SGk =?UTF-8?B?IQ==?=", "Hi", "B word runs on, to its pad"},
        },
        DecodeHeaderWords);
}

TEST(DecodeHeaderWords, Utf7Words)
{
    // Two layers are undone in turn: the B word first gives +AOkAdADp-, whose UTF-7 run holds
    // 00E9, 0074 and 00E9, that is été without its middle accents. One expected literal is split
    // before caf, because c, a and f are hex digits and would be read into the \xA9 escape.
    ExpectAll(
        {
            {"=?UTF-7?Q?caf+AOk-?=", "caf\xC3\xA9", "UTF-7 Q word"},
            {"=?utf-7?b?K0FPa0FkQURwLQ==?=", "\xC3\xA9t\xC3\xA9", "lower-case UTF-7 B word"},
            {"=?UTF-7?Q?+AOk-?= =?utf-7?q?+AOk-?=", "\xC3\xA9\xC3\xA9",
             "second UTF-7 word, lower case"},
            {"=?UTF-7?Q?+AOk-t+AOk-?= =?ISO-8859-1?Q?caf=E9?=",
             "\xC3\xA9t\xC3\xA9"
             "caf\xC3\xA9",
             "a UTF-7 word before an ISO word"},
            {"=?UTF-7?Q?a+-b?=", "a+b", "+- inside a word"},
            {"=?UNICODE-1-1-UTF-7?Q?+AOk-?=", "\xC3\xA9", "another name of UTF-7"},
        },
        DecodeHeaderWords);
}

TEST(DecodeUTF7, Segments)
{
    // A run is base64 of big-endian UTF-16: AGEAYgBj holds 0061, 0062 and 0063, which is abc. A
    // dash that ends a run is swallowed, but any other ending character is kept, so in -+Jjo--!
    // the dash after the closing one is text. Bits too few for a whole unit are dropped, as with
    // AGEA, which holds 0061 and a single zero byte. 2D3eAA holds the units D83D and DE00, which
    // must be joined into U+1F600 before they are written as UTF-8.
    ExpectAll(
        {
            {"+-", "+", "+- alone"},
            {"-", "-", "dash alone"},
            {"a+-b", "a+b", "+- inside the text"},
            {"Hi Mom -+Jjo--!", "Hi Mom -\u263A-!", "U+263A whole"},
            {"+AGEAYgBj-", "abc", "segment ended by -"},
            {"+AGEAYg", "ab", "segment ended by the end of the text"},
            {"x+AGE AYg-y", "xa AYg-y", "a base64 run ends at a blank (RFC 2152)"},
            {"Hi +AOk there", "Hi \xC3\xA9 there", "the text after a run ended by a blank stays"},
            {"+AOk.", "\xC3\xA9.", "a run ends at any character outside base64"},
            {"+AQAAYQ-z", "\u0100az", "U+0100 and what follows it"},
            {"+ZeVnLIqe-", "\u65E5\u672C\u8A9E", "CJK characters"},
            {"+2D3eAA-", "\U0001F600", "a surrogate pair joined"},
            {"+AGEA-", "a", "a last byte without a partner is dropped"},
            {"a+", "a", "a final + opens an empty run"},
            {"+AOk-+AOk-", "\xC3\xA9\xC3\xA9", "two segments"},
            {"plain", "plain", "no segment"},
        },
        DecodeUTF7);
}
