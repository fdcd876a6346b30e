// HTML parts as text: what is shown and how it is laid out in lines, and which charset the
// bytes are read in. Expectations are the lines themselves, written out here.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/HtmlText.h"

using namespace mimedocs;
using namespace std::string_literals;

namespace {

// Checks the text drawn from HTML, line by line, and the steps that pick a charset and turn the
// bytes into UTF-8. The rendering tests hand tables of input and expected lines to one helper,
// which renders each input by itself. The charset tests take the steps separately: finding a label
// near the start of the HTML, reading one out of a content value, and converting bytes with a
// label, a meta element or neither.
struct RenderCase {
    const char* what;
    std::string html;
    std::string text;  // the lines, each ended by LF
};

void ExpectRendered(const std::vector<RenderCase>& cases)
{
    // A whole table runs under one test name, so a failure prints the case's description and its
    // HTML to tell which one it was.
    for (const RenderCase& c : cases)
        EXPECT_EQ(RenderHtmlText(c.html), c.text) << c.what << ": " << c.html;
    // A default string_view has a null data pointer, unlike the empty strings in the tables, and
    // must give no text either.
    EXPECT_EQ(RenderHtmlText(std::string_view()), "") << "a view of nothing";
}

}  // namespace

// Hidden content goes together with what it holds, even an image's alt text, and leaves no blank
// behind: without the script, the template and the comment, the letters join to "abce". Markup
// inside a script is script text and starts no paragraph. In a style it is display:none that
// hides; mso-hide:all beside display:inline does not.
TEST(RenderHtmlText, ShowsOnlyWhatABrowserShows)
{
    ExpectRendered({
        {"head, title and style",
         "<html><head><title>T</title><style>p{x:y}</style></head>"
         "<body>Shown</body></html>",
         "Shown\n"},
        {"script, template, comments",
         "a<script>var x = '<p>no</p>';</script>b<template><p>t</p></template>c<!-- <p>d</p> -->e",
         "abce\n"},
        {"the hidden attribute", "<p>one</p><div hidden><p>two</p></div><p>three</p>",
         "one\n\nthree\n"},
        {"display:none in any case and spacing",
         "<span style=\"color:red; DISPLAY : None !important\">pre-header</span>"
         "<div style='display:none'>x</div><p style=\"display:block\">kept</p>"
         "<p style=\"mso-hide:all;display:inline\">too</p>",
         "kept\n\ntoo\n"},
        {"an image inside a hidden block", "<div hidden><img alt=\"tracker\"></div>text", "text\n"},
        {"an unclosed comment hides the rest", "shown<!-- never closed <p>lost", "shown\n"},
        {"nothing", "", ""},
        {"no text at all", std::string(), ""},
        {"only markup", "<html><body><div><br></div></body></html>", ""},
    });
}

// A run of blanks becomes one blank even when it spans elements: the blank after the bold text and
// the one opening the italic text merge. In pre, the line break right after the tag is dropped,
// CRLF, CR and LF each end a line, and blanks at line ends stay. Reference 146 is hex 92, read as
// a right quotation mark, while 129 and 157 have no windows-1252 character and stay control
// characters.
TEST(RenderHtmlText, FoldsWhiteSpaceAndKeepsPreformattedText)
{
    ExpectRendered({
        {"runs of blanks and line breaks", "  one \t two\r\n\r\nthree  ", "one two three\n"},
        {"across elements", "<b>bold</b> <i> italic </i>end", "bold italic end\n"},
        {"no space where there was none", "un<b>bro</b>ken", "unbroken\n"},
        {"non-breaking spaces are characters", "a&nbsp;&nbsp;b", "a\u00a0\u00a0b\n"},
        {"pre keeps blanks and splits at line breaks",
         "<pre>\n  indented\r\n\ttab  end  \rnext</pre>after",
         "  indented\n\ttab  end  \nnext\n\nafter\n"},
        {"textarea and listing", "<textarea>a  b\nc</textarea><listing> x\ny</listing>",
         "a  b\nc x\ny\n"},
        {"character references", "&lt;&amp;&gt; &eacute;&#233;&#x20AC; &quot;", "<&> éé€ \"\n"},
        {"a meta charset does not switch the parser from UTF-8",
         "<meta charset=\"iso-8859-1\"><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=koi8-r\">caf\u00e9",
         "caf\u00e9\n"},
        {"references to C1 controls are windows-1252, as HTML reads them",
         "It&#146;s &#147;quoted&#148; &#150; &#128;5&#133; &#x9F; &#129;&#157; \u0092",
         "It\u2019s \u201cquoted\u201d \u2013 \u20ac5\u2026 \u0178 \u0081\u009d \u2019\n"},
    });
}

// Two kinds of break are told apart. A div or a section just starts a new line, while p, headings,
// blockquote, hr and dl also want an empty line around them. Such wishes do not add up: four br
// elements in a row, or several empty paragraphs, still leave one empty line, and none is written
// before the first text or after the last.
TEST(RenderHtmlText, BreaksLinesAtBlocksWithOneEmptyLineBetweenParagraphs)
{
    ExpectRendered({
        {"divs are lines", "<div>one</div><div>two</div>three", "one\ntwo\nthree\n"},
        {"paragraphs", "<p>one</p><p>two</p>", "one\n\ntwo\n"},
        {"headings and blockquote", "<h1>Title</h1>text<blockquote>quoted</blockquote>more",
         "Title\n\ntext\n\nquoted\n\nmore\n"},
        {"br ends a line, two make an empty line", "a<br>b<br><br>c<br><br><br><br>d",
         "a\nb\n\nc\n\nd\n"},
        {"never two empty lines, none first or last",
         "<p></p><p>a</p><p></p><p></p><p>b</p><br><br><p></p>", "a\n\nb\n"},
        {"hr", "above<hr>below", "above\n\n----------\n\nbelow\n"},
        {"inline content of a block", "<div><span>a</span> <em>b</em></div>", "a b\n"},
        {"every block of the list",
         "<address>1</address><article>2</article><aside>3</aside><center>4</center>"
         "<details><summary>5</summary>6</details><dialog open>7</dialog><dl><dt>8</dt><dd>9"
         "</dd></dl><fieldset>10</fieldset><figure>11<figcaption>12</figcaption></figure>"
         "<footer>13</footer><form>14</form><header>15</header><main>16</main><nav>17</nav>"
         "<section>18</section>",
         "1\n2\n3\n4\n5\n6\n7\n\n8\n9\n\n10\n11\n12\n13\n14\n15\n16\n17\n18\n"},
    });
}

// A marker takes the place of the indent on an item's first line, and further lines are indented
// to the item's text. An item in a third-level list gets two levels of two blanks, as in "    1.
// red". The outer list has empty lines around it but a nested one has not. An item without text
// writes no marker.
TEST(RenderHtmlText, MarksListItemsAndIndentsNestedLists)
{
    ExpectRendered({
        {"unordered", "<p>Items:</p><ul><li>one</li><li>two</li></ul>after",
         "Items:\n\n* one\n* two\n\nafter\n"},
        {"ordered from its start", "<ol start=\"7\"><li>seven<li>eight</ol>",
         "7. seven\n8. eight\n"},
        {"a bad start counts from 1", "<ol start=\"x\"><li>a</ol>", "1. a\n"},
        {"nested two spaces a level",
         "<ul><li>fruit<ul><li>apple<ol><li>red</li></ol></li></ul></li><li>bread</li></ul>",
         "* fruit\n  * apple\n    1. red\n* bread\n"},
        {"a second line of an item lines up with its text", "<ul><li>one<br>more</li></ul>",
         "* one\n  more\n"},
        {"an empty item shows nothing", "<ul><li></li><li>b</li></ul>", "* b\n"},
    });
}

// Tabs separate cells that have text on both sides of them, however many empty cells lie between:
// a, empty, c gives two tabs. Empty cells at either end of a row add no tab, and a row of empty
// cells adds no line. After a block inside a cell the line break replaces the tab, so a, b and c
// come out on three lines.
TEST(RenderHtmlText, LaysOutTableRowsAsLinesWithCellsSeparatedByTabs)
{
    ExpectRendered({
        {"rows and cells",
         "<table><tr><th>Name</th><th>Qty</th></tr><tr><td>Tea</td><td>2</td></tr></table>",
         "Name\tQty\nTea\t2\n"},
        {"an empty cell in the middle keeps its place", "<table><tr><td>a<td><td>c</table>",
         "a\t\tc\n"},
        {"layout cells at the edges add nothing",
         "<table><tr><td></td><td>text</td><td> </td></tr><tr><td></td></tr></table>", "text\n"},
        {"blocks inside a cell still break lines",
         "<table><tr><td><div>a</div><div>b</div></td><td>c</td></tr></table>", "a\nb\nc\n"},
        {"a table is a paragraph", "before<table><tr><td>x</td></tr></table>after",
         "before\n\nx\n\nafter\n"},
    });
}

TEST(RenderHtmlText, ShowsWhereLinksGoAndWhatImagesAre)
{
    ExpectRendered({
        {"text then the address", "<a href=\"https://example.org/a?b=1&amp;c=2\">Read</a>.",
         "Read <https://example.org/a?b=1&c=2>.\n"},
        {"the schemes shown",
         "<a href=\"HTTP://a.example/\">a</a> <a href=\"ftp://b.example/\">b</a> "
         "<a href=\"mailto:c@example.org\">c</a>",
         "a <HTTP://a.example/> b <ftp://b.example/> c <mailto:c@example.org>\n"},
        {"other schemes and anchors show the text only",
         "<a href=\"javascript:x()\">j</a> <a href=\"#top\">t</a> <a href=\"cid:x\">c</a> "
         "<a>n</a>",
         "j t c n\n"},
        {"text equal to the address",
         "<a href=\"https://example.org/\">https://example.org/</a> "
         "<a href=\"mailto:me@example.org\">me@example.org</a>",
         "https://example.org/ me@example.org\n"},
        {"a link without text", "see <a href=\" https://example.org/x \"></a>",
         "see <https://example.org/x>\n"},
        {"line breaks inside an address", "<a href=\"https://exa\nmple.org/\">x</a>",
         "x <https://example.org/>\n"},
        {"an image as link text", "<a href=\"https://shop.example/\"><img alt=\"Shop\"></a>",
         "[Shop] <https://shop.example/>\n"},
        {"images with and without alt",
         "a<img alt=\"  Big   logo \">b<img src=\"https://t.example/p.gif\">c<img alt=\"\">d",
         "a[Big logo]bcd\n"},
    });
}

// The s suffix on the zero-byte case keeps the whole literal, which would otherwise end at the
// zero byte; that byte is shown as U+FFFD. The lone byte E9 is not valid UTF-8 and is read as é. A
// link cut off inside its address still shows the address as far as it goes.
TEST(RenderHtmlText, RendersMalformedHtmlAsFarAsTheParserRecovers)
{
    ExpectRendered({
        {"unclosed elements", "<p>one<p>two<div>three", "one\n\ntwo\n\nthree\n"},
        {"stray end tags, </p> making an empty paragraph as in a browser", "a</div></table>b</p>c",
         "ab\n\nc\n"},
        {"a tag cut short", "text <a href=\"http://x", "text <http://x>\n"},
        {"zero bytes", "a\0b"s, "a\uFFFDb\n"},
        {"bad UTF-8", "caf\xE9 ok", "caf\u00e9 ok\n"},
    });
}

TEST(RenderHtmlText, EndsTheRenderingWhereTheParserWouldTurnSlow)
{
    // Each of these inputs starts with a short paragraph. The expected output is that paragraph
    // alone, which shows that the text before the costly markup is kept and the text after it is
    // left out.
    std::string deep = "<p>top</p>";
    for (int i = 0; i < 100000; ++i)
        deep += "<div>";
    deep += "deep";
    std::string attributes = "<p>before</p><p";
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + std::to_string(i) + "=1";
    attributes += ">after</p>";
    // 300 attributes are already too many, so the limit applies far below the 100,000 of the case
    // before.
    std::string manyAttributes = "<p>before</p><p";
    for (int i = 0; i < 300; ++i)
        manyAttributes += " a" + std::to_string(i);
    manyAttributes += ">after</p>";
    std::string formatting = "<p>start</p>";
    for (int i = 0; i < 100000; ++i)
        formatting += "<b>";
    for (int i = 0; i < 100000; ++i)
        formatting += "</i>";
    // Attributes that follow a quoted value without a blank: 600 of them hold 1,200 "=".
    std::string adjacent = "<p>before</p><p";
    // Each round writes one blank but two attributes, so counting blanks alone would find 600
    // where there are 1,200 attributes.
    for (int i = 0; i < 600; ++i)
        adjacent += " a" + std::to_string(i) + "='1'b" + std::to_string(i) + "=\"2\"";
    adjacent += ">after</p>";
    ExpectRendered({
        {"100,000 open elements", deep, "top\n"},
        {"a tag of 100,000 attributes", attributes, "before\n"},
        {"more attributes than the limit", manyAttributes, "before\n"},
        {"more separators than the limit", adjacent, "before\n"},
        {"100,000 open formatting elements and stray end tags", formatting, "start\n"},
    });
    // A long value has no separators: a megabyte image address, or a value holding ">", is
    // read, and so is what follows it.
    const std::string megabyte(1 << 20, 'Q');
    EXPECT_EQ(RenderHtmlText("<p>before</p><img src=\"data:image/png;base64," + megabyte +
                             "\" alt=\"Logo\">after"),
              "before\n\n[Logo]after\n");
    // Inside a quoted value ">" does not end the tag, so the image's text runs on to the closing
    // quote.
    EXPECT_EQ(RenderHtmlText("<img alt='a > b " + megabyte + "'>after"),
              "[a > b " + megabyte + "]after\n");
    // This first div makes 201 open elements with the 200 that follow.
    std::string nested = "<div>";
    for (int i = 0; i < 200; ++i)
        nested += "<div>";
    EXPECT_EQ(RenderHtmlText(nested + "kept"), "kept\n") << "200 levels are rendered";
    // The comment's content is nothing but dashes, and it still ends only where "-->" closes it.
    std::string comment = "a<!--" + std::string(1 << 20, '-') + "-->b";
    EXPECT_EQ(RenderHtmlText(comment), "ab\n") << "a megabyte comment";
}

// A label is returned as it was written, KOI8-R in capitals included. A content attribute counts
// only together with http-equiv, in either order, and a meta element inside a comment is passed
// over.
TEST(PrescanHtmlCharset, FindsTheMetaCharsetInTheFirst1024Bytes)
{
    struct Case {
        std::string html;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"<html><head><meta charset=\"windows-1251\"></head>", "windows-1251"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=KOI8-R\">", "KOI8-R"},
        {"<META HTTP-EQUIV=content-type CONTENT='text/html;charset=\"iso-8859-2\"'>", "iso-8859-2"},
        {"<meta content=\"text/html; charset=gb2312\" http-equiv=\"Content-Type\">", "gb2312"},
        {"<meta name=\"x\" content=\"charset=utf-8\">", ""},
        {"<!-- <meta charset=\"koi8-r\"> --><meta charset=\"utf-8\">", "utf-8"},
        {"<title>" + std::string(1100, 'x') + "</title><meta charset=\"koi8-r\">", ""},
        {std::string(1000, ' ') + "<meta charset=\"koi8-r\">", "koi8-r"},
        {std::string(1010, ' ') + "<meta charset=\"koi8-r\">", ""},
        {"<p>no meta</p>", ""},
    };
    // The two padded cases sit on either side of the limit. The meta element is 23 bytes long, so
    // after 1,000 blanks it ends at byte 1,023 and is found. After 1,010 blanks the first 1,024
    // bytes stop right behind "charset=", before the value.
    for (const Case& c : cases)
        EXPECT_EQ(PrescanHtmlCharset(c.html), c.label) << c.html.substr(0, 80);
}

// Blanks may stand around the equals sign, and a quoted value may contain blanks itself. In
// "charsetx" no equals sign follows the word, so the search goes on to the next "charset". A quote
// that is never closed gives no label at all.
TEST(CharsetOfMetaContent, ReadsTheWhatwgWay)
{
    EXPECT_EQ(CharsetOfMetaContent("text/html; charset=koi8-r"), "koi8-r");
    EXPECT_EQ(CharsetOfMetaContent("text/html;CHARSET = \"big5\" ; x"), "big5");
    EXPECT_EQ(CharsetOfMetaContent("text/html; charset='a b'"), "a b");
    EXPECT_EQ(CharsetOfMetaContent("charsetx; charset=utf-8"), "utf-8");
    EXPECT_EQ(CharsetOfMetaContent("text/html; charset=\"unclosed"), "");
    EXPECT_EQ(CharsetOfMetaContent("text/html"), "");
}

// A byte-order mark comes first and is removed from the result, then a known label, then the meta
// element. Bytes that are valid UTF-8 stay as they are even under a Latin-1 label. With nothing to
// go by, bytes that are not UTF-8 are read as windows-1252, so 80 becomes the euro sign. A meta
// element that names UTF-16 is read as UTF-8, since it could not have been found as plain ASCII in
// UTF-16 text.
TEST(HtmlToUtf8, TakesTheCharsetInTheWhatwgOrder)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* label;
        std::string utf8;
    };
    // This element is in both the input and the expected output of its cases: conversion changes
    // the bytes and leaves the charset declaration as it is.
    const std::string meta1251 = "<meta charset=\"windows-1251\">";
    const std::vector<Case> cases = {
        {"a UTF-8 byte-order mark over the label", "\xEF\xBB\xBF\xC3\xA9", "koi8-r", "\xC3\xA9"},
        {"a UTF-16LE byte-order mark", "\xFF\xFE\xE9\x00"s, "", "\xC3\xA9"},
        {"a UTF-16BE byte-order mark", "\xFE\xFF\x04\x10", "", "\xD0\x90"},
        {"the label over the meta", meta1251 + "\xE9", "iso-8859-15", meta1251 + "\xC3\xA9"},
        {"UTF-8 labelled Latin-1 stays UTF-8", "caf\xC3\xA9", "iso-8859-1", "caf\xC3\xA9"},
        {"an unknown label gives way to the meta", meta1251 + "\xC0", "x-unknown",
         meta1251 + "\xD0\x90"},
        {"the meta alone", meta1251 + "\xCF\xF0\xE8", "", meta1251 + "\xD0\x9F\xD1\x80\xD0\xB8"},
        {"a UTF-16 meta is read as UTF-8", "<meta charset=\"utf-16\">\xC3\xA9", "",
         "<meta charset=\"utf-16\">\xC3\xA9"},
        {"no label: UTF-8 kept", "\xE2\x82\xAC", "", "\xE2\x82\xAC"},
        {"no label and not UTF-8: read as windows-1252", "\x80\xE9", "", "\xE2\x82\xAC\xC3\xA9"},
        {"UTF-8 label on bytes that are not", "\xE9", "utf-8", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // A new buffer for each case, so none sees bytes left by the one before.
        std::string scratch;
        EXPECT_EQ(HtmlToUtf8(c.bytes, c.label, scratch), c.utf8) << c.what;
    }
}
