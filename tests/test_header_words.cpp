#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoders/HeaderWords.h"

using namespace mimedocs;
using namespace std::string_literals;

namespace {

struct Case {
    std::string input;
    std::string expected;
    const char* why;
};

void ExpectAll(const std::vector<Case>& cases, std::string (*decode)(std::string_view))
{
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.input), c.expected) << c.why << "\n  input: " << c.input;
}

}  // namespace

TEST(DecodeHeaderWords, DecodesWordsOfKnownCharsets)
{
    ExpectAll({
        {"Plain subject, no words", "Plain subject, no words", "no encoded word"},
        {"", "", "empty text"},
        {"=?ISO-8859-1?Q?Andr=E9?= Pirard", "Andr\xE9 Pirard", "ISO word keeps its bytes"},
        {"=?iso-8859-1?q?caf=e9?=", "caf\xE9", "lower-case charset, letter and hex"},
        {"=?UTF-8?B?w6k=?=", "\xC3\xA9", "UTF-8 B word"},
        {"=?utf-8?b?w6k?=", "\xC3\xA9", "lower-case UTF-8 B word without padding"},
        {"=?UTF-8*en?Q?hi?=", "hi", "charset with an RFC 2231 language tag"},
        {"=?ISO-2022-JP?B?SGk=?=", "Hi", "any charset beginning with ISO"},
        {"Re: =?UTF-8?Q?r=C3=A9union?= demain", "Re: r\xC3\xA9union demain", "word amid text"},
        {"=?UTF-8?Q?" "?=", "", "empty encoded text"},
        {"=?windows-1252?Q?caf=E9?=", "=?windows-1252?Q?caf=E9?=", "other charset stays"},
        {"=?KOI8-R?B?8NLJ18XU?=", "=?KOI8-R?B?8NLJ18XU?=", "other charset, B word"},
    }, DecodeHeaderWords);
}

TEST(DecodeHeaderWords, QWordUnderscoresAndEscapes)
{
    ExpectAll({
        {"=?UTF-8?Q?snake=5Fcase_name?=", "snake_case name", "_ is a space, =5F an underscore"},
        {"=?UTF-8?Q?a__b?=", "a  b", "every underscore"},
        {"=?UTF-8?Q?50=?=", "50=", "a final = is kept, not a soft break of the word"},
        {"=?UTF-8?Q?a=3Db=3dc?=", "a=b=c", "escapes of either case"},
        {"=?UTF-8?Q?a=ZZb?=", "a=ZZb", "= without two hex digits stays"},
        {"=?UTF-8?Q?a=00b?=", "a\0b"s, "=00 gives a zero byte"},
        {"=?UTF-8?Q?line?=", "line", "no line break added at the end"},
    }, DecodeHeaderWords);
}

TEST(DecodeHeaderWords, WhiteSpaceBetweenAdjacentDecodedWordsIsDropped)
{
    ExpectAll({
        {"=?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IFdvcmxk?=", "Hello World", "one space"},
        {"=?ISO-8859-1?Q?a?=  \t =?ISO-8859-1?Q?b?=", "ab", "spaces and tabs"},
        {"=?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=", "ab", "a fold left in the text"},
        {"=?UTF-8?Q?a?==?UTF-8?Q?b?=", "ab", "no space at all"},
        {"=?UTF-8?Q?a?= =?ISO-8859-1?Q?b?= =?utf-8?q?c?=", "abc", "three words, mixed charsets"},
        {"=?UTF-8?Q?a?= and =?UTF-8?Q?b?=", "a and b", "words with text between"},
        {"  =?UTF-8?Q?a?=  ", "  a  ", "white space before the first and after the last"},
        {"=?KOI8-R?Q?x?= =?UTF-8?Q?b?=", "=?KOI8-R?Q?x?= b", "kept next to an undecoded word"},
        {"=?UTF-8?Q?a?= =?KOI8-R?Q?x?=", "a =?KOI8-R?Q?x?=", "kept before an undecoded word"},
        {"=?UTF-8?Q?a?= =?UTF-8?X?x?= =?UTF-8?Q?b?=", "a =?UTF-8?X?x?= b",
         "kept around a malformed word"},
    }, DecodeHeaderWords);
}

TEST(DecodeHeaderWords, MalformedWordsStayAndDecodingGoesOn)
{
    ExpectAll({
        {"=?UTF-8?X?abc?= =?UTF-8?Q?ok?=", "=?UTF-8?X?abc?= ok", "unknown encoding letter"},
        {"=?ISO-8859-1?Q?a?= =?bogus =?ISO-8859-1?Q?b?=", "a =?bogus b", "no ?X? after the charset"},
        {"=?ISO-8859-1 =?UTF-8?Q?b?=", "=?ISO-8859-1 b", "charset never closed"},
        {"=?=?UTF-8?Q?x?=", "=?x", "a word start inside a broken one"},
        {"=?UTF-8?Q?abc", "=?UTF-8?Q?abc", "no closing ?="},
        {"x =?UTF-8?Q?a?= =?UTF-8?Q?abc", "x a =?UTF-8?Q?abc", "a good word, then an unclosed one"},
        {"=?UTF-8?Q", "=?UTF-8?Q", "text ends in the word's head"},
        {"=?UTF-8?Q?", "=?UTF-8?Q?", "text ends after the head"},
        {"=?", "=?", "word start alone"},
        {"=?ISO-8859-1?X?a?= =?ISO-8859-1?Q?b?= =?UTF-7?Q?+AOk-?=", "=?ISO-8859-1?X?a?= b\xE9",
         "a bad ISO word does not stop later ISO or UTF-7 words"},
    }, DecodeHeaderWords);
}

TEST(DecodeHeaderWords, EncodedTextRunsToTheNextClosingAnywhere)
{
    // The encoded text is not ended by a blank or by the next "=?": the word takes the
    // words after it along up to the next "?=".
    ExpectAll({
        {"=?ISO-8859-1?Q?a =?ISO-8859-1?Q?b?= c", "a =?ISO-8859-1?Q?b c", "Q word runs on"},
        {"=?UTF-8?B?SGk =?UTF-8?B?IQ==?=", "HiQ1|\x04\x84", "B word runs on"},
    }, DecodeHeaderWords);
}

TEST(DecodeHeaderWords, Utf7Words)
{
    ExpectAll({
        {"=?UTF-7?Q?caf+AOk-?=", "caf\xE9", "UTF-7 Q word"},
        {"=?utf-7?b?K0FPa0FkQURwLQ==?=", "\xE9t\xE9", "lower-case UTF-7 B word"},
        {"=?UTF-7?Q?+AOk-?= =?utf-7?q?+AOk-?=", "\xE9\xE9", "second UTF-7 word, lower case"},
        {"=?UTF-7?Q?+AOk-t+AOk-?= =?ISO-8859-1?Q?caf=E9?=", "\xE9t\xE9" "caf\xE9",
         "a UTF-7 word before an ISO word"},
        {"=?UTF-7?Q?a+-b?=", "a+b", "+- inside a word"},
    }, DecodeHeaderWords);
}

TEST(DecodeUTF7, Segments)
{
    ExpectAll({
        {"+-", "+", "+- alone"},
        {"-", "-", "dash alone"},
        {"a+-b", "a+b", "+- inside the text"},
        {"Hi Mom -+Jjo--!", "Hi Mom -:-!", "U+263A gives its low byte"},
        {"+AGEAYgBj-", "abc", "segment ended by -"},
        {"+AGEAYg", "ab", "segment ended by the end of the text"},
        {"x+AGE AYg-y", "xaby", "a base64 run ends only at - (the blank is skipped)"},
        {"+AQAAYQ-z", "z", "U+0100 ends the segment's output"},
        {"+AGEA-", "a", "a last byte without a partner is dropped"},
        {"a+", "a+", "a final + stays"},
        {"+AOk-+AOk-", "\xE9\xE9", "two segments"},
        {"plain", "plain", "no segment"},
    }, DecodeUTF7);
}

TEST(NarrowUTF16, LowBytesUpToAZeroLowByte)
{
    ExpectAll({
        {""s, ""s, "empty"},
        {"\0a\0b"s, "ab"s, "ASCII units"},
        {"\x26\x3a\x01\xe9"s, "\x3a\xe9"s, "high bytes dropped"},
        {"\0a\x01\0\0b"s, "a"s, "stops at a zero low byte"},
        {"\0a\0"s, "a"s, "odd last byte dropped"},
    }, NarrowUTF16);
}
