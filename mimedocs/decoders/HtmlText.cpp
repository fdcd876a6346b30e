// HTML laid out as text: the SAX callbacks of libxml2's HTML parser feed a line writer that
// keeps only what a browser would show (no head, script, style, template, comment, nor any
// hidden element), folds white space as normal text does, and breaks lines at blocks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Charset.h"
#include "HtmlParser.h"
#include "HtmlText.h"
#include "classlib/Ascii.h"
#include "decoders/HtmlElements.h"

namespace mimedocs {

namespace {

using namespace html;

// libxml2 2.9 looks through every open element for the partner of a stray end tag, so
// 100,000 open elements and as many stray end tags cost their product; the limit keeps that
// to a few hundred steps a tag. Browsers stop nesting in the same range (Gecko at 200
// levels, Blink at 512). An element with more attributes than anything real ends the
// rendering there too, so that the parser's quadratic attribute check is paid at most once.
constexpr std::size_t kMaxOpenElements = 256;
constexpr std::size_t kMaxAttributes = 256;

constexpr auto kSpaces = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = IsAsciiWhiteSpace(static_cast<char>(c));
    return table;
}();

bool IsSpaceByte(char c) { return kSpaces[static_cast<unsigned char>(c)]; }

class TextWriter {
public:
    explicit TextWriter(std::string& out) : line_(out) {}

    void SetParser(HtmlPushParser* parser) { parser_ = parser; }

    void Start(const xmlChar* name, const xmlChar** atts);
    void End();
    void Text(std::string_view text);
    void Finish() { BreakLine(); }

private:
    struct Open {
        std::uint16_t flags;
        bool skips;  // this element began a part that is not shown
    };
    struct List {
        bool ordered;
        long long next;
        int openItems;
    };
    struct Link {
        std::string href;
        bool shown;
        std::string text;
    };

    void BeginText();
    void Put(std::string_view text);
    void StartLine();
    void BreakLine();
    void ParagraphBreak()
    {
        BreakLine();
        blank_ = true;
    }
    void PreText(std::string_view text);
    void EndLink();
    std::uint16_t CachedRuleOf(const xmlChar* name);

    HtmlPushParser* parser_ = nullptr;
    // The parser gives each element name as one pointer into its dictionary for the whole
    // document, so a rule is looked up once per name and pointer.
    struct CachedRule {
        const xmlChar* name = nullptr;
        std::uint16_t flags = 0;
    };
    std::array<CachedRule, 256> rules_{};
    std::vector<Open> open_;
    std::vector<List> lists_;
    std::vector<int> rowCells_;
    // The open links, innermost last: the first `links_` frames (kept with their room for
    // the next links).
    std::vector<Link> linkFrames_;
    std::size_t links_ = 0;
    Link* InnermostLink() { return links_ == 0 ? nullptr : &linkFrames_[links_ - 1]; }
    // The text so far: the lines written, each with its LF, then the open line.
    std::string& line_;
    bool anyLine_ = false;
    bool lastLineEmpty_ = false;
    std::string marker_;  // the open item's "* " or "N. ", written with its first text
    bool lineStarted_ = false;
    bool space_ = false;  // white space since the last text
    int tabs_ = 0;        // cells begun since the last text
    bool blank_ = false;  // an empty line before the next text
    int skip_ = 0;
    int pre_ = 0;
    bool preStart_ = false;  // a line break right after <pre> is not shown
    bool preCR_ = false;
};

std::uint16_t TextWriter::CachedRuleOf(const xmlChar* name)
{
    const std::uint64_t hash =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name)) * 0x9E3779B97F4A7C15ULL;
    CachedRule& slot = rules_[hash >> 56];
    if (slot.name != name)
        slot = {name, RuleOf(View(name))};
    return slot.flags;
}

void TextWriter::Start(const xmlChar* name, const xmlChar** atts)
{
    std::size_t attributes = 0;
    while (atts != nullptr && atts[2 * attributes] != nullptr)
        ++attributes;
    if (open_.size() >= kMaxOpenElements || attributes > kMaxAttributes) {
        parser_->Stop();
        return;
    }
    if (skip_ > 0) {
        open_.push_back({0, false});
        return;
    }
    std::uint16_t flags = CachedRuleOf(name);
    if ((flags & kSkipped) || IsHidden(atts)) {
        open_.push_back({0, true});
        ++skip_;
        return;
    }
    if ((flags & kWholeList) && lists_.empty())
        flags |= kParagraph;
    open_.push_back({flags, false});

    if (flags & kBreak) {
        if (lineStarted_)
            BreakLine();
        else
            blank_ = true;
        return;
    }
    if (flags & kParagraph)
        ParagraphBreak();
    else if (flags & kBlock)
        BreakLine();
    if (flags & kRule)
        Put("----------");
    if (flags & kPre) {
        ++pre_;
        preStart_ = true;
    }
    if (flags & kList)
        lists_.push_back({(flags & kOrdered) != 0,
                          (flags & kOrdered) ? ListStart(Attribute(atts, "start")) : 0, 0});
    if (flags & kItem) {
        if (!lists_.empty() && lists_.back().ordered)
            marker_ = std::to_string(lists_.back().next++) + ". ";
        else
            marker_ = "* ";
        if (!lists_.empty())
            ++lists_.back().openItems;
    }
    if (flags & kRow)
        rowCells_.push_back(0);
    if ((flags & kCell) && !rowCells_.empty() && rowCells_.back()++ > 0)
        ++tabs_;
    if (flags & kLink) {
        if (links_ == linkFrames_.size())
            linkFrames_.emplace_back();
        Link& link = linkFrames_[links_++];
        // As a browser's URL parser does, tabs and line breaks inside the address are dropped.
        const std::string_view href = Trimmed(Attribute(atts, "href"));
        link.href.assign(href);
        if (std::any_of(href.begin(), href.end(),
                        [](char c) { return c == '\t' || c == '\n' || c == '\r'; }))
            std::erase_if(link.href, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
        link.shown = ShowsAddress(link.href);
        link.text.clear();
    }
    if (flags & kImage) {
        std::string alt;
        for (const char c : Trimmed(Attribute(atts, "alt")))
            if (!IsAsciiWhiteSpace(c))
                alt += c;
            else if (alt.back() != ' ')
                alt += ' ';
        if (!alt.empty())
            Put("[" + alt + "]");
    }
}

void TextWriter::End()
{
    if (open_.empty())
        return;
    const Open element = open_.back();
    open_.pop_back();
    if (element.skips) {
        --skip_;
        return;
    }
    const std::uint16_t flags = element.flags;
    if (skip_ > 0 || flags == 0 || (flags & kBreak))
        return;
    if (flags & kLink)
        EndLink();
    if (flags & kRow)
        rowCells_.pop_back();
    if (flags & kItem) {
        BreakLine();
        marker_.clear();
        if (!lists_.empty())
            --lists_.back().openItems;
    }
    if (flags & kList)
        lists_.pop_back();
    if (flags & kPre)
        --pre_;
    if (flags & kParagraph)
        ParagraphBreak();
    else if (flags & kBlock)
        BreakLine();
}

void TextWriter::EndLink()
{
    if (links_ == 0)
        return;
    const Link& link = linkFrames_[--links_];
    if (!link.shown)
        return;
    const std::string_view href = link.href;
    const bool sameText =
        link.text == href || (href.size() > 7 && SameTextAscii(href.substr(0, 7), "mailto:") &&
                              link.text == href.substr(7));
    if (sameText)
        return;
    if (!link.text.empty())
        space_ = true;
    BeginText();
    const std::size_t from = line_.size();
    line_ += '<';
    line_ += link.href;
    line_ += '>';
    if (Link* outer = InnermostLink())
        outer->text.append(line_, from);
}

void TextWriter::Text(std::string_view text)
{
    if (skip_ > 0)
        return;
    if (pre_ > 0) {
        PreText(text);
        return;
    }
    std::size_t i = 0;
    while (i < text.size() && IsAsciiWhiteSpace(text[i]))
        ++i;
    if (i > 0)
        space_ = true;
    if (i == text.size())
        return;
    std::size_t end = text.size();
    while (IsAsciiWhiteSpace(text[end - 1]))
        --end;
    // The words as one piece, each run of white space between them as one space.
    BeginText();
    const std::size_t from = line_.size();
    while (i < end) {
        // Single spaces between words are copied with them.
        std::size_t word = i;
        while (word < end &&
               (!IsSpaceByte(text[word]) || (text[word] == ' ' && !IsSpaceByte(text[word + 1]))))
            ++word;
        line_.append(text.data() + i, word - i);
        if (word == end)
            break;
        line_ += ' ';
        i = word;
        while (IsSpaceByte(text[i]))
            ++i;
    }
    if (Link* link = InnermostLink())
        link->text.append(line_, from);
    space_ = end < text.size();
}

void TextWriter::PreText(std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            preCR_ = preStart_ = false;
            continue;
        }
        if (i > start)
            Put(text.substr(start, i - start));
        start = i + 1;
        const bool secondOfPair = c == '\n' && preCR_;
        preCR_ = c == '\r';
        if (secondOfPair)
            continue;
        if (preStart_)
            preStart_ = false;
        else if (lineStarted_)
            BreakLine();
        else
            blank_ = true;
    }
    if (start < text.size())
        Put(text.substr(start));
}

void TextWriter::BeginText()
{
    const bool separated = space_ || tabs_ > 0 || !lineStarted_;
    if (!lineStarted_)
        StartLine();
    else if (tabs_ > 0)
        line_.append(static_cast<std::size_t>(tabs_), '\t');
    else if (space_)
        line_ += ' ';
    space_ = false;
    tabs_ = 0;
    if (Link* link = InnermostLink(); link != nullptr && separated && !link->text.empty())
        link->text += ' ';
}

void TextWriter::Put(std::string_view text)
{
    BeginText();
    line_ += text;
    if (Link* link = InnermostLink())
        link->text += text;
}

void TextWriter::StartLine()
{
    if (blank_ && anyLine_ && !lastLineEmpty_) {
        line_ += '\n';
        lastLineEmpty_ = true;
    }
    blank_ = false;
    if (!lists_.empty())
        line_.append(2 * (lists_.size() - 1), ' ');
    if (!marker_.empty()) {
        line_ += marker_;
        marker_.clear();
    } else if (!lists_.empty() && lists_.back().openItems > 0) {
        line_ += "  ";
    }
    lineStarted_ = true;
}

void TextWriter::BreakLine()
{
    if (lineStarted_) {
        line_ += '\n';
        anyLine_ = true;
        lastLineEmpty_ = false;
        lineStarted_ = false;
    }
    space_ = false;
    tabs_ = 0;
}

TextWriter& Writer(void* user) { return *static_cast<TextWriter*>(user); }

// libxml2 gives the references &#128; to &#159; as the C1 controls of those numbers, where
// HTML reads them as the windows-1252 characters of those bytes: old Word pages write their
// quotes and dashes so (It&#146;s). A C1 control written as such in the page is read the
// same way, as WHATWG reads iso-8859-1.
void ReadC1AsWindows1252(std::string& lines)
{
    const auto isC1 = [&lines](std::size_t at) {
        const auto next = at + 1 < lines.size() ? static_cast<unsigned char>(lines[at + 1]) : 0;
        return next >= 0x80 && next <= 0x9F;
    };
    std::size_t at = lines.find('\xC2');
    while (at != std::string::npos && !isC1(at))
        at = lines.find('\xC2', at + 1);
    if (at == std::string::npos)
        return;
    static const Charset windows1252 = ResolveCharset("windows-1252");
    std::string read(lines, 0, at);
    read.reserve(lines.size() + lines.size() / 8);
    while (at < lines.size()) {
        if (lines[at] == '\xC2' && isC1(at)) {
            DecodeCharsetAppend(std::string_view(lines).substr(at + 1, 1), windows1252, read);
            at += 2;
        } else {
            read += lines[at++];
        }
    }
    lines = std::move(read);
}

}  // namespace

std::string RenderHtmlText(std::string_view utf8, bool& cutShort)
{
    // The parser ends its text at a zero byte; a browser shows U+FFFD for it.
    std::string withoutZeros;
    if (!utf8.empty() && std::memchr(utf8.data(), 0, utf8.size()) != nullptr) {
        withoutZeros.reserve(utf8.size());
        for (const char c : utf8)
            if (c == '\0')
                withoutZeros += "\xEF\xBF\xBD";
            else
                withoutZeros += c;
        utf8 = withoutZeros;
    }

    std::string lines;
    // Markup takes most of a page's bytes; reserving room for its text saves the copies a
    // growing string would make of it.
    lines.reserve(utf8.size() / 2);
    TextWriter writer(lines);
    htmlSAXHandler sax{};
    sax.startElement = [](void* user, const xmlChar* name, const xmlChar** atts) {
        Writer(user).Start(name, atts);
    };
    sax.endElement = [](void* user, const xmlChar*) { Writer(user).End(); };
    sax.characters = [](void* user, const xmlChar* text, int size) {
        Writer(user).Text({reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)});
    };
    sax.ignorableWhitespace = sax.characters;
    // The text of script and style, which is not shown.
    sax.cdataBlock = [](void*, const xmlChar*, int) {};
    HtmlPushParser parser(sax, &writer);
    writer.SetParser(&parser);
    cutShort = !parser.Feed(utf8, true);
    writer.Finish();
    ReadC1AsWindows1252(lines);
    return lines;
}

std::string RenderHtmlText(std::string_view utf8)
{
    bool cutShort = false;
    return RenderHtmlText(utf8, cutShort);
}

}  // namespace mimedocs